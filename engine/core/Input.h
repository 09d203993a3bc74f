#pragma once
// Keyboard and pointer state for one frame. The window backend, the headless runner and
// tests feed events; they take effect at the start of the next frame.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class Key : std::int32_t {
  Unknown = 0,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  BackQuote,
  Delete,
  Up,
  Down,
  Left,
  Right,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  LeftControl,
  RightControl,
  LeftShift,
  RightShift,
};

struct PointerEvent {
  enum class Kind : std::uint8_t { Down, Up, Move };
  Kind kind = Kind::Down;
  glm::vec2 position{0};  // screen pixels, origin top-left
  std::int32_t pointerId = 0;
};

class Input {
 public:
  bool GetKeyDown(Key k) const { return _down.count(k) != 0; }
  bool GetKeyUp(Key k) const { return _up.count(k) != 0; }
  bool GetKey(Key k) const { return _held.count(k) != 0; }

  const std::vector<PointerEvent>& PointerEvents() const { return _pointer; }
  bool PointerWentDown() const;
  glm::vec2 PointerPosition() const { return _pointerPos; }
  const std::string& TextTyped() const { return _text; }
  // The game left the screen (a phone's home button, a browser tab hidden): true for one frame.
  bool WentToBackground() const { return _background; }

  // Feeding (applied at the start of the next frame).
  void PressKey(Key k) { _queued.push_back({k, true}); }
  void ReleaseKey(Key k) { _queued.push_back({k, false}); }
  void TapKey(Key k) {
    PressKey(k);
    ReleaseKeyLater(k);
  }
  void Pointer(const PointerEvent& e) { _queuedPointer.push_back(e); }
  void PointerDown(glm::vec2 pos, std::int32_t id = 0) { Pointer({PointerEvent::Kind::Down, pos, id}); }
  void PointerUp(glm::vec2 pos, std::int32_t id = 0) { Pointer({PointerEvent::Kind::Up, pos, id}); }
  void Type(const std::string& text) { _queuedText += text; }
  void SendToBackground() { _queuedBackground = true; }

  // Start of frame: queued events become this frame's state.
  void BeginFrame();

 private:
  void ReleaseKeyLater(Key k) { _releaseNext.push_back(k); }
  struct KeyEvent {
    Key key;
    bool down;
  };
  std::vector<KeyEvent> _queued;
  std::vector<Key> _releaseNext, _releaseNow;
  std::vector<PointerEvent> _queuedPointer, _pointer;
  std::string _queuedText, _text;
  std::set<Key> _down, _up, _held;
  glm::vec2 _pointerPos{0};
  bool _queuedBackground = false, _background = false;
};

}  // namespace engine
