/*
 * Guards opening and closing with the current flag, then calls SetOpenedInternal; the flag changes
 * only after that returns.
 */
#include "framework/ui/ScreenBase.h"

namespace Tavrin::UI {

void ScreenBase::Open() {
  if (_isOpened) return;
  SetOpenedInternal(true);
  _isOpened = true;
}

void ScreenBase::Close() {
  if (!_isOpened) return;
  SetOpenedInternal(false);
  _isOpened = false;
}

void ScreenBase::SetOpened(bool value) {
  if (_isOpened == value) return;
  SetOpenedInternal(value);
  _isOpened = value;
}

}  // namespace Tavrin::UI
