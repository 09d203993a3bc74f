#include "game/camera/CameraSwitchingTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/camera/CameraFollowing.h"
#include "game/enemies/Enemy.h"

void CameraSwitchingTrigger::Describe(engine::TypeBuilder<CameraSwitchingTrigger>& t) {
  t.Field("_anchor", &CameraSwitchingTrigger::_anchor)
      .Field("_enemies", &CameraSwitchingTrigger::_enemies)
      .Field("_verticalCameraZOffset", &CameraSwitchingTrigger::_verticalCameraZOffset)
      .Field("switchToFollowingOnDefeating", &CameraSwitchingTrigger::switchToFollowingOnDefeating);
}

void CameraSwitchingTrigger::SetEnemies(const std::vector<Enemy*>& enemies) { _enemies.assign(enemies.begin(), enemies.end()); }

void CameraSwitchingTrigger::OnCreate() {
  if (!_anchor) engine::Log::Info("{}{}", kNoAnchor, gameObject().Name());
  if (_enemies.empty()) engine::Log::Info("{}{}", kNoEnemies, gameObject().Name());
}

void CameraSwitchingTrigger::OnFirstFrame() {
  for (const auto& handle : _enemies)
    if (Enemy* enemy = handle.Get()) enemy->Died.Subscribe(this, &CameraSwitchingTrigger::OnEnemyDied);
}

void CameraSwitchingTrigger::OnEnemyDied(GunKeeper& enemy) {
  _defeatedEnemies.emplace_back(&enemy);
  if (_defeatedEnemies.size() != _enemies.size() || !switchToFollowingOnDefeating) return;
  if (CameraFollowing* camera = CameraFollowing::OfMainCamera(world())) camera->SwitchToFollowing();
}

void CameraSwitchingTrigger::ResetOnLevelStart() {
  _defeatedEnemies.clear();
  if (auto* collider = GetComponent<engine::Collider>()) collider->SetEnabled(true);
  if (VerticalCameraAnchor* anchor = _anchor.Get()) anchor->ResetOnLevelStart();
}
