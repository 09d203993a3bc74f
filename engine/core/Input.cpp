#include "engine/core/Input.h"

namespace engine {

bool Input::PointerWentDown() const {
  for (auto& e : _pointer)
    if (e.kind == PointerEvent::Kind::Down) return true;
  return false;
}

bool operator==(const InputEntry& a, const InputEntry& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case InputEntry::Kind::Pointer:
      return a.pointer.kind == b.pointer.kind && a.pointer.pointerId == b.pointer.pointerId &&
             a.pointer.position == b.pointer.position;
    case InputEntry::Kind::Text:
      return a.text == b.text;
    default:
      return a.key == b.key;
  }
}

void Input::PressKey(Key k) {
  _queued.push_back({k, true});
  Note({InputEntry::Kind::KeyDown, k, {}, {}});
}

void Input::ReleaseKey(Key k) {
  _queued.push_back({k, false});
  Note({InputEntry::Kind::KeyUp, k, {}, {}});
}

void Input::TapKey(Key k) {
  _queued.push_back({k, true});
  _releaseNext.push_back(k);
  Note({InputEntry::Kind::KeyTap, k, {}, {}});
}

void Input::Pointer(const PointerEvent& e) {
  _queuedPointer.push_back(e);
  Note({InputEntry::Kind::Pointer, Key::Unknown, e, {}});
}

void Input::Type(const std::string& text) {
  _queuedText += text;
  if (!text.empty()) Note({InputEntry::Kind::Text, Key::Unknown, {}, text});
}

void Input::Feed(const InputEntry& e) {
  switch (e.kind) {
    case InputEntry::Kind::KeyDown:
      PressKey(e.key);
      break;
    case InputEntry::Kind::KeyUp:
      ReleaseKey(e.key);
      break;
    case InputEntry::Kind::KeyTap:
      TapKey(e.key);
      break;
    case InputEntry::Kind::Pointer:
      Pointer(e.pointer);
      break;
    case InputEntry::Kind::Text:
      Type(e.text);
      break;
  }
}

void Input::SetJournal(Journal journal) {
  _journal = std::move(journal);
  _noted.clear();
}

void Input::BeginFrame() {
  _takenThisFrame = _taken;
  if (!_noted.empty()) {
    _journal(_noted);
    _noted.clear();
  }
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
