#include "engine/core/Input.h"

namespace engine {

bool Input::PointerWentDown() const {
  for (auto& e : _pointer)
    if (e.kind == PointerEvent::Kind::Down) return true;
  return false;
}

void Input::BeginFrame() {
  _down.clear();
  _up.clear();
  // Keys tapped last frame go up now, so a tap is down for exactly one frame.
  for (Key k : _releaseNow)
    if (_held.erase(k)) _up.insert(k);
  _releaseNow.clear();
  _releaseNow.swap(_releaseNext);
  for (auto& e : _queued) {
    if (e.down) {
      if (_held.insert(e.key).second) _down.insert(e.key);
    } else if (_held.erase(e.key)) {
      _up.insert(e.key);
    }
  }
  _queued.clear();
  _pointer.clear();
  _pointer.swap(_queuedPointer);
  for (auto& e : _pointer) _pointerPos = e.position;
  _text.clear();
  _text.swap(_queuedText);
  _background = _queuedBackground;
  _queuedBackground = false;
}

}  // namespace engine
