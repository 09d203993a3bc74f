#pragma once
// An entry of a list the user picks from.

class ISelectable {
 public:
  virtual ~ISelectable() = default;
  virtual void ShowSelection() = 0;
  virtual void HideSelection() = 0;
  // The user picked this entry.
  virtual void OnSelection() = 0;
};
