#pragma once
// The suit that carries a character through the air. It opens and folds by two clips on the
// clip-playback component of its own object, and starts hidden and closed.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class Jumpsuite : public engine::Component {
 public:
  static constexpr const char* kUnpackClip = "JumpsuiteUnpack";
  static constexpr const char* kPackClip = "JumpsuitePack";

  bool Opened() const { return _opened; }

  void Unpack();
  // Plays the pack clip even on a closed suit (an enemy's death packs unconditionally).
  void Pack();
  // Closed and scaled to nothing, which also cuts off any half-played clip.
  void ResetOnLevelStart();

  static void Describe(engine::TypeBuilder<Jumpsuite>&) {}

 protected:
  // Closed from creation on, so that a holder may open it in its own first frame.
  void OnCreate() override { ResetOnLevelStart(); }

 private:
  void Play(const std::string& clip);

  const std::string _unpackAnimString = kUnpackClip;
  const std::string _packAnimString = kPackClip;
  bool _opened = false;
};
