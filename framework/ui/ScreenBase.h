#pragma once
// A full-screen panel that opens and closes and tells listeners when it did. Screens open
// and close themselves in answer to signals; nothing keeps a stack of them.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/ConfigurableEvent.h"

namespace Tavrin::UI {

class ScreenBase : public engine::Component {
 public:
  // Raised when the screen becomes visible / hidden; listeners in code or in data.
  engine::ConfigurableEvent<> Opened;
  engine::ConfigurableEvent<> Closed;

  bool IsOpened() const { return _isOpened; }
  void SetIsOpened(bool value) { _isOpened = value; }

  virtual ScreenBase* Parent() const = 0;
  virtual void SetParent(ScreenBase* parent) = 0;

  // Parameterless, so they can be signal handlers and button listeners.
  void Open();
  void Close();
  void SetOpened(bool value);

  static void Describe(engine::TypeBuilder<ScreenBase>& t) {
    t.Field("Opened", &ScreenBase::Opened).Field("Closed", &ScreenBase::Closed);
  }

 protected:
  virtual void SetOpenedInternal(bool value) = 0;

 private:
  bool _isOpened = false;
};

}  // namespace Tavrin::UI
