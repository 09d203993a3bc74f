/*
 * Keeps an anchor pointed at the duel's target, sways it up and down, and measures how far the
 * muzzle's laser reaches. SetTarget picks a start angle, which each physics step reapplies until
 * StartSwinging hands the anchor to the Swing routine. StopSwinging then drops the target, and
 * ResetAngle eases the anchor back to neutral. _currentAngleOffset has to follow the turns of the
 * sway, since its reversal and the tutorial lock are both decided from it.
 */
#include "game/weapons/GunSwinger.h"

#include "signals/GameSignals.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/weapons/Gun.h"

void GunSwinger::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void GunSwinger::SetParts(engine::GameObject* anchor, engine::GameObject* target, engine::GameObject* laserTemplate) {
  _swingingAnchor = anchor;
  _swingingTarget = target;
  _lazerBeamSampler = laserTemplate;
}

const SwingingConfig& GunSwinger::Settings() const {
  static const SwingingConfig kDefaults{};
  return _swingConfig ? *_swingConfig : kDefaults;
}

void GunSwinger::Init(Gun& gun) {
  _gun = &gun;
  // The previous beam went away with the previous gun, whose child it was.
  engine::GameObject* spawn = gun.SpawnPoint();
  engine::GameObject* sampler = _lazerBeamSampler.Get();
  _laserBeam = (spawn && sampler) ? &world().Instantiate(*sampler, spawn->transform()) : nullptr;
}

void GunSwinger::SetTarget(engine::Transform& target, bool tutorial) {
  _target = &target.gameObject();
  _tutorial = tutorial;
  if (!tutorial) {
    SetRandomAngle();
  } else {
    _currentAngleOffset = _randomAngle = Settings().SwingAngleAmplitude;  // the lowest point
  }
}

void GunSwinger::SetRandomAngle() {
  const float a = Settings().SwingAngleAmplitude;
  // Both fields get one value, so the sway continues from the angle held before it.
  _randomAngle = _currentAngleOffset = engine::Random::Range(-a, a);
}

void GunSwinger::OnPhysicsStep() {
  // Holding the start angle while the character turns toward the enemy.
  engine::GameObject* target = _target.Get();
  engine::GameObject* anchor = _swingingAnchor.Get();
  if (!target || _swingingHeld || !anchor) return;
  const glm::vec3 p = target->transform().Position();
  // LookAt replaces the tilt of the previous step, so the start angle below is applied afresh
  // instead of adding up.
  anchor->transform().LookAt(p);
  if (engine::GameObject* aim = _swingingTarget.Get()) aim->transform().SetPosition(p);
  anchor->transform().Rotate(glm::vec3(_randomAngle, 0, 0), true);
}

void GunSwinger::StartSwinging() {
  // One sway at a time. A second one beside a sway going the other way would cancel it step
  // for step: the laser stands still on the screen while the character still counts as swinging.
  StopRoutine(_swinging);
  _swingingHeld = true;
  const SwingingConfig& c = Settings();
  _swinging = StartRoutine(Swing(c.SwingAngleAmplitude, c.SwingSpeed));
  ShowBeam(true);
}

engine::Routine GunSwinger::Swing(float amplitude, float speed) {
  bool up = true;
  for (;;) {
    // Tested on the offset before this step's move, so the laser comes to rest one step further
    // on.
    const bool lock = _tutorial && _currentAngleOffset >= -kTutorialLockWindow && _currentAngleOffset <= kTutorialLockWindow;
    if (lock) LockLaser();  // this step still moves; the routine ends after it
    const float d = speed * time().DeltaTime();
    engine::GameObject* anchor = _swingingAnchor.Get();
    if (up) {
      _currentAngleOffset -= d;
      if (anchor) anchor->transform().Rotate(glm::vec3(-d, 0, 0), true);
      // The sway turns only after passing the limit: with amplitude 10 and 0.5 degrees a step, -10
      // still goes on and -10.5 turns it back.
      if (_currentAngleOffset < -amplitude) up = false;
    } else {
      _currentAngleOffset += d;
      if (anchor) anchor->transform().Rotate(glm::vec3(d, 0, 0), true);
      if (_currentAngleOffset > amplitude) up = true;
    }
    RefreshLaserBeam();
    if (lock) co_return;
    co_await engine::NextPhysicsStep();
  }
}

// Leaves the anchor at its last angle. _tutorial stays set, so a further call broadcasts the
// signal again until SetTarget or a level reset clears the flag.
void GunSwinger::StopSwinging() {
  if (_tutorial && _bus) _bus->Broadcast<TutorialShootedSignal>();
  _target = nullptr;
  StopRoutine(_swinging);
  _swinging = {};
  _swingingHeld = false;
  ShowBeam(false);
}

void GunSwinger::LockLaser() {
  // The handle stays held: the character still counts as swinging and may fire.
  StopRoutine(_swinging);
  if (_bus) _bus->Broadcast<TutorialLaserLockSignal>();
}

void GunSwinger::ResetOnLevelStart() {
  // Also ends a running AngleReset, whose handle is not kept.
  StopAllRoutines();
  _swinging = {};
  _swingingHeld = false;
  _target = nullptr;
  _tutorial = false;
  _currentAngleOffset = 0;
  if (engine::GameObject* a = _swingingAnchor.Get()) a->transform().SetLocalRotation(_basicRotation);
  ShowBeam(false);
}

// Needs the target dropped first, or OnPhysicsStep would re-aim the anchor while it is being eased
// back.
void GunSwinger::ResetAngle() { StartRoutine(AngleReset(Settings().AngleSettingTime)); }

engine::Routine GunSwinger::AngleReset(float duration) {
  engine::GameObject* anchor = _swingingAnchor.Get();
  const glm::quat start = anchor ? anchor->transform().LocalRotation() : _basicRotation;
  float remaining = duration;
  while (remaining > 0) {
    remaining -= time().FixedDeltaTime() * time().TimeScale();
    if (engine::GameObject* a = _swingingAnchor.Get())
      a->transform().SetLocalRotation(engine::Slerp(start, _basicRotation, (duration - remaining) / duration));
    co_await engine::NextPhysicsStep();
  }
  // The last pass can overshoot: a duration of 0.05 in steps of 0.02 gives fractions 0.4, 0.8 and
  // 1.2, so the exact rotation is set here. A duration of 0 skips the loop and snaps.
  _currentAngleOffset = 0;
  if (engine::GameObject* a = _swingingAnchor.Get()) a->transform().SetLocalRotation(_basicRotation);
}

void GunSwinger::RefreshLaserBeam() {
  Gun* gun = _gun.Get();
  engine::GameObject* spawn = gun ? gun->SpawnPoint() : nullptr;
  const float maxDistance = gun && gun->Config() ? gun->Config()->maxLaserDistance : 0.0f;
  // The full reach stands on a miss; without a gun or its configuration it is 0.
  _lazerDistance = maxDistance;
  if (spawn) {
    const auto* physics = world().GetSystem<engine::PhysicsWorld>();
    const engine::Transform& muzzle = spawn->transform();
    if (physics && physics->Raycast(muzzle.Position(), muzzle.Forward(), maxDistance, &_hit)) _lazerDistance = _hit.distance;
  }
  if (engine::GameObject* beam = _laserBeam.Get()) {
    const glm::vec3 s = beam->transform().LocalScale();
    // Only z is stretched, so the beam keeps its thickness.
    beam->transform().SetLocalScale({s.x, s.y, _lazerDistance});
  }
}

void GunSwinger::ShowBeam(bool shown) {
  if (engine::GameObject* beam = _laserBeam.Get()) beam->SetActive(shown);
}
