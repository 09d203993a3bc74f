#pragma once
// Keyboard and pointer state for one frame. The window backend, the headless runner and
// tests feed events; they take effect at the start of the next frame.

#include <cstdint>
#include <functional>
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

// One call that fed the input, as a replay keeps it.
struct InputEntry {
  enum class Kind : std::uint8_t { KeyDown = 1, KeyUp = 2, KeyTap = 3, Pointer = 4, Text = 5 };
  Kind kind = Kind::KeyDown;
  Key key = Key::Unknown;
  PointerEvent pointer;
  std::string text;

  friend bool operator==(const InputEntry& a, const InputEntry& b);
};

class Input {
 public:
  // The keys as the game reads them: nothing while the keyboard is taken.
  bool GetKeyDown(Key k) const { return !_takenThisFrame && OwnKeyDown(k); }
  bool GetKeyUp(Key k) const { return !_takenThisFrame && _up.count(k) != 0; }
  bool GetKey(Key k) const { return !_takenThisFrame && _held.count(k) != 0; }

  // A text field or an open console takes the keyboard: from the moment it takes it until
  // the end of the frame it lets it go, the game's reads above see no key, so a key meant
  // for it (a letter, Escape) never also restarts, pauses or fires behind it.
  void TakeKeys(bool taken) {
    _taken = taken;
    _takenThisFrame = _takenThisFrame || taken;
  }
  bool KeysTaken() const { return _taken; }
  // What the keyboard's taker reads: the keys whether taken or not.
  bool OwnKeyDown(Key k) const { return _down.count(k) != 0; }

  const std::vector<PointerEvent>& PointerEvents() const { return _pointer; }
  bool PointerWentDown() const;
  glm::vec2 PointerPosition() const { return _pointerPos; }
  const std::string& TextTyped() const { return _text; }
  // The game left the screen (a phone's home button, a browser tab hidden): true for one frame.
  bool WentToBackground() const { return _background; }

  // Feeding (applied at the start of the next frame).
  void PressKey(Key k);
  void ReleaseKey(Key k);
  void TapKey(Key k);
  void Pointer(const PointerEvent& e);
  void PointerDown(glm::vec2 pos, std::int32_t id = 0) { Pointer({PointerEvent::Kind::Down, pos, id}); }
  void PointerUp(glm::vec2 pos, std::int32_t id = 0) { Pointer({PointerEvent::Kind::Up, pos, id}); }
  void Type(const std::string& text);
  // Feeds an entry as the call it stands for.
  void Feed(const InputEntry& entry);
  void SendToBackground() { _queuedBackground = true; }

  // Start of frame: queued events become this frame's state, and the calls that fed them go to
  // the journal, when one is set.
  void BeginFrame();

  // Receives the feeding calls a frame takes in, once per frame that takes any (the replay
  // recorder); empty: none are kept.
  using Journal = std::function<void(const std::vector<InputEntry>&)>;
  void SetJournal(Journal journal);

 private:
  void Note(InputEntry entry) {
    if (_journal) _noted.push_back(std::move(entry));
  }
  Journal _journal;
  std::vector<InputEntry> _noted;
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
  bool _taken = false, _takenThisFrame = false;
  bool _queuedBackground = false, _background = false;
};

}  // namespace engine
