#pragma once
// Sways the player's aim point up and down across the duel's enemy and draws the laser beam
// from the gun's muzzle to whatever it points at. In a rigged (tutorial) duel the sway starts
// at its lowest point and locks itself as soon as it crosses the enemy.

#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/di/Container.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/weapons/SwingingConfig.h"

class Gun;

class GunSwinger : public engine::Component, public engine::di::Injectable {
 public:
  static constexpr float kTutorialLockWindow = 0.05f;  // degrees either side of the enemy

  engine::Transform* AimTarget() const { return _swingingTarget ? &_swingingTarget->transform() : nullptr; }
  bool InSwinging() const { return _swingingHeld; }

  void Init(Gun& gun);
  void SetTarget(engine::Transform& target, bool tutorial);
  void SetRandomAngle();
  void StartSwinging();
  void StopSwinging();
  void ResetAngle();
  void LockLaser();
  void RefreshLaserBeam();
  // A new level run: no target (even one still being turned toward), no sway, neutral aim.
  void ResetOnLevelStart();

  float CurrentAngleOffset() const { return _currentAngleOffset; }
  float RandomAngle() const { return _randomAngle; }
  float LazerDistance() const { return _lazerDistance; }
  engine::GameObject* LaserBeam() const { return _laserBeam.Get(); }
  engine::Transform* Target() const { return _target ? &_target->transform() : nullptr; }
  const std::shared_ptr<SwingingConfig>& Config() const { return _swingConfig; }

  void Inject(engine::di::Container& container) override;
  // Scene wiring (editor data), and the bus where no container injects one.
  void SetBus(engine::di::SignalBus* bus) { _bus = bus; }
  void SetConfig(std::shared_ptr<SwingingConfig> config) { _swingConfig = std::move(config); }
  void SetParts(engine::GameObject* anchor, engine::GameObject* target, engine::GameObject* laserTemplate);

  static void Describe(engine::TypeBuilder<GunSwinger>& t) {
    t.Field("_swingConfig", &GunSwinger::_swingConfig)
        .Field("_swingingAnchor", &GunSwinger::_swingingAnchor)
        .Field("_swingingTarget", &GunSwinger::_swingingTarget)
        .Field("_lazerBeamSampler", &GunSwinger::_lazerBeamSampler);
  }

 protected:
  void OnPhysicsStep() override;

 private:
  const SwingingConfig& Settings() const;
  engine::Routine Swing(float amplitude, float speed);
  engine::Routine AngleReset(float duration);
  void ShowBeam(bool shown);

  engine::di::SignalBus* _bus = nullptr;
  std::shared_ptr<SwingingConfig> _swingConfig;
  engine::Handle<engine::GameObject> _swingingAnchor;
  engine::Handle<engine::GameObject> _swingingTarget;
  engine::Handle<engine::GameObject> _lazerBeamSampler;
  engine::Handle<Gun> _gun;
  engine::Handle<engine::GameObject> _laserBeam;
  engine::RaycastHit _hit;
  float _lazerDistance = 0;
  engine::RoutineHandle _swinging;
  bool _swingingHeld = false;  // from the start of a sway until StopSwinging; a lock keeps it
  float _currentAngleOffset = 0;
  float _randomAngle = 0;
  glm::quat _basicRotation{1, 0, 0, 0};
  engine::Handle<engine::GameObject> _target;
  bool _tutorial = false;
};
