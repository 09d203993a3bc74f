#pragma once
// A trigger volume in the level: with an anchor it starts a vertical camera section around
// it, without one it ends the section. It can also end the section once all its enemies have
// died. The runner switches its trigger collider off on entering; a restart switches it on.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "game/camera/VerticalCameraAnchor.h"

class Enemy;
class GunKeeper;

class CameraSwitchingTrigger : public engine::Component {
 public:
  static constexpr const char* kNoAnchor = "There is no anchor attached to ";
  static constexpr const char* kNoEnemies = "There is no enemies attached to ";

  VerticalCameraAnchor* Anchor() const { return _anchor.Get(); }
  float VerticalCameraZOffset() const { return _verticalCameraZOffset; }

  // Level data, for levels built in code.
  void SetAnchor(VerticalCameraAnchor* anchor) { _anchor = anchor; }
  void SetEnemies(const std::vector<Enemy*>& enemies);
  void SetVerticalCameraZOffset(float offset) { _verticalCameraZOffset = offset; }

  void ResetOnLevelStart();

  bool switchToFollowingOnDefeating = false;

  static void Describe(engine::TypeBuilder<CameraSwitchingTrigger>& t);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void OnEnemyDied(GunKeeper& enemy);

  engine::Handle<VerticalCameraAnchor> _anchor;
  std::vector<engine::Handle<Enemy>> _enemies;
  std::vector<engine::Handle<GunKeeper>> _defeatedEnemies;
  float _verticalCameraZOffset = 0;
};
