#pragma once

// Something the score unlocks.
class IUnlockable {
 public:
  virtual ~IUnlockable() = default;
  virtual bool IsUnlocked() = 0;
  virtual void Unlock() = 0;
  virtual void Lock() = 0;
};
