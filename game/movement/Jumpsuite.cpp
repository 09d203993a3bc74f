#include "game/movement/Jumpsuite.h"

#include "engine/animation/AnimationClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

void Jumpsuite::Unpack() {
  _opened = true;
  Play(_unpackAnimString);
}

void Jumpsuite::Pack() {
  _opened = false;
  Play(_packAnimString);
}

void Jumpsuite::ResetOnLevelStart() {
  _opened = false;
  // A clip still playing would scale the suit back up: it is cut off here.
  if (auto* animation = GetComponent<engine::Animation>()) animation->Stop();
  transform().SetLocalScale({0, 0, 0});
}

void Jumpsuite::Play(const std::string& clip) {
  if (auto* animation = GetComponent<engine::Animation>()) animation->Play(clip);
}
