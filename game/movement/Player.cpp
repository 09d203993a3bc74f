/*
 * Drives the runner along a chain of tracks and through duels, hits, wins and level resets. The
 * end of a general track moves it to its own transition spline, laid beforehand from that track's
 * end to the next one's start, and the end of the transition attaches the next track. Timed
 * routines change _currentSpeed, and the physics step passes it to the spline follower. Zones,
 * taps and bus signals start the other changes. A reset drops the current track, so a new run
 * needs AttachToTrack after it.
 */
#include "game/movement/Player.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "signals/CommonSignals.h"
#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/camera/CameraFollowing.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/duel/ShootingZone.h"
#include "game/duel/SlowMotionManager.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyAppearingZone.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/movement/Jumpsuite.h"
#include "game/movement/SplineTrack.h"
#include "game/movement/TappingButton.h"
#include "game/movement/Track.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunStanceRigger.h"
#include "game/weapons/GunSwinger.h"
#include "game/weapons/WeaponSwitcher.h"

using TavrinDemo::Signals::Common::LostSignal;
using TavrinDemo::Signals::Common::WinSignal;

void Player::Describe(engine::TypeBuilder<Player>& t) {
  t.Base<GunKeeper>()
      .Field("_config", &Player::_config)
      .Field("_gunSwinger", &Player::_gunSwinger)
      .Field("_transitionTrackSampler", &Player::_transitionTrackSampler);
}

void Player::Inject(engine::di::Container& container) {
  _bus = &container.Resolve<engine::di::SignalBus>();
  // Scenes without play (menus, tools) bind neither; the runner then has no next track and no taps.
  _levelManager = container.TryResolve<LevelManager>();
  _tappingButton = container.TryResolve<TappingButton>();
}

void Player::SetCollaborators(engine::di::SignalBus* bus, LevelManager* levelManager, TappingButton* tappingButton) {
  _bus = bus;
  _levelManager = levelManager;
  _tappingButton = tappingButton;
}

void Player::SetGunSwinger(::GunSwinger* swinger) { _gunSwinger = swinger; }
void Player::SetTransitionTrackSampler(SplineTrack* sampler) { _transitionTrackSampler = sampler; }

const PlayerConfig& Player::Settings() const {
  static const PlayerConfig kDefaults{};
  // Without a config asset a default-constructed one, shared by all players, supplies the values,
  // so callers need no null test.
  return _config ? *_config : kDefaults;
}

// Read at the moment of each call, from the scene's slow-motion manager.
float Player::PrepareDuration() {
  return SlowMotionManager::Instance ? SlowMotionManager::Instance->SlowMotionConfig().shootingPrepareDuration
                                     : SlowMotionConfig{}.shootingPrepareDuration;
}
float Player::StopDuration() {
  return SlowMotionManager::Instance ? SlowMotionManager::Instance->SlowMotionConfig().movementStopDuration
                                     : SlowMotionConfig{}.movementStopDuration;
}

engine::Transform* Player::AimTarget() const {
  ::GunSwinger* swinger = _gunSwinger.Get();
  return swinger ? swinger->AimTarget() : nullptr;
}

// --- Life steps ----------------------------------------------------------------------

void Player::OnCreate() {
  GunKeeper::OnCreate();
  _collider = GetComponent<engine::Collider>();
  // Found here too: a level placed in the scene attaches the runner before its first frame.
  _follower = GetComponent<engine::SplineFollower>();
  // One transition track per character, kept for the whole game.
  if (!_transitionTrack)
    if (SplineTrack* sampler = _transitionTrackSampler.Get())
      _transitionTrack = world().Instantiate(sampler->gameObject()).GetComponent<SplineTrack>();
  // The end of the turn towards an enemy starts the gun's swing, and a tap fires only during a
  // swing.
  TurningToTargetEnded.Subscribe(this, &Player::EndTurningHandler);
  animator = GetComponentInChildren<engine::Animator>();
}

void Player::OnFirstFrame() {
  GunKeeper::OnFirstFrame();
  // Picks up a follower that was added after OnCreate.
  _follower = GetComponent<engine::SplineFollower>();
  if (_bus) _bus->Subscribe<WinSignal>(this, &Player::WinHandle);
  if (TappingButton* button = _tappingButton.Get()) button->ButtonTapped.Subscribe(this, &Player::AttemptToShoot);
}

void Player::OnFrame() { GunKeeper::OnFrame(); }

void Player::OnPhysicsStep() {
  engine::SplineFollower* follower = _follower.Get();
  Track* track = _currentTrack.Get();
  // Written anew on each physics step, so the ramps need only change _currentSpeed, and a new
  // track's modifier takes effect at the next step. A speed of 6 on a track with modifier 1.5
  // gives 9.
  if (follower && follower->GetSpline() && track) follower->SetFollowSpeed(_currentSpeed * track->SpeedModifier());
}

// --- Animator ------------------------------------------------------------------------

void Player::SetBool(const std::string& name, bool value) {
  if (engine::Animator* a = animator.Get()) a->SetBool(name, value);
}
void Player::SetTrigger(const std::string& name) {
  if (engine::Animator* a = animator.Get()) a->SetTrigger(name);
}
void Player::SetLayerWeight(int layer, float weight) {
  if (engine::Animator* a = animator.Get()) a->SetLayerWeight(layer, weight);
}

// --- Movement ------------------------------------------------------------------------

void Player::StartLevel() {
  _currentSpeed = Settings().MovementSpeed;
  SetBool(_runningBoolAnimator, true);
}

void Player::ContinueMovement() {
  // A win clears this flag and only the reset sets it again, so a late call cannot make a winner
  // run.
  if (!_ableToMove) return;
  const float prepare = PrepareDuration();
  // Both routines get the same duration, so the aim is released over the time in which the speed
  // builds up.
  StartRoutine(StopAiming(prepare, false));
  StartRoutine(StartMovement(prepare));
  if (::GunSwinger* swinger = _gunSwinger.Get()) swinger->ResetAngle();
}

// Ramps linearly from 0 to the configured speed, whatever the speed was before. With a duration of
// 0.5 s and steps of 0.1 s the first pass sets 20 percent. A duration of 0 skips the loop and sets
// full speed without a ramp.
engine::Routine Player::StartMovement(float duration) {
  SetBool(_runningBoolAnimator, true);
  float remaining = duration;
  while (remaining > 0) {
    remaining -= time().DeltaTime();
    // The last step usually takes remaining below zero; the clamp then holds the factor at 1.
    const float t = std::clamp((duration - remaining) / duration, 0.0f, 1.0f);
    _currentSpeed = Settings().MovementSpeed * t;
    co_await engine::NextPhysicsStep();
  }
  _currentSpeed = Settings().MovementSpeed;
}

// Starts from half the running speed, not from the current speed.
engine::Routine Player::StopMovement(float duration) {
  SetBool(_runningBoolAnimator, false);
  float remaining = duration;
  while (remaining > 0) {
    remaining -= time().DeltaTime();
    const float t = std::clamp((duration - remaining) / duration, 0.0f, 1.0f);
    const float s0 = Settings().MovementSpeed * 0.5f;
    // At a running speed of 8 the ramp starts from 4 and is at 2 halfway through.
    _currentSpeed = s0 + (0 - s0) * t;
    co_await engine::NextPhysicsStep();
  }
  // A duration of 0 skips the loop and lands here, which is how WinHandle stops the runner without
  // a ramp.
  _currentSpeed = 0;
}

void Player::AttachToTrack(Track& track) {
  _currentTrack = &track;
  track.Attach(*this);
  track.TrackEnd.Subscribe(this, &Player::EndGeneralTrackHandler);
  Level* level = _levelManager ? _levelManager->CurrentLevel() : nullptr;
  // Looked up on attaching, so that the transition already lies in place when this track ends.
  // Without a manager or a current level there is no next track.
  _nextTrack = level ? level->FindNextTrack(track) : nullptr;
  BuildTransition(track, _nextTrack.Get());

  if (::WeaponSwitcher* switcher = WeaponSwitcher()) switcher->ApplyCustomRig(track.Rig());
  // The pose flags set here stay on for the whole track; EndGeneralTrackHandler clears them when
  // the runner leaves it.
  switch (track.Rig()) {
    case Track::CustomRig::Jumpsuit:
      SetBool(_jumpSuiteBoolAnimator, true);
      if (Jumpsuite* suit = _jumpsuite.Get()) suit->Unpack();
      break;
    case Track::CustomRig::Rope:
      SetBool(_ropeBoolAnimator, true);
      if (::Gun* gun = Gun()) gun->DisableFakeHand();
      break;
    case Track::CustomRig::Ladder:
      SetBool(_ladderBoolAnimator, true);
      if (::Gun* gun = Gun()) gun->DisableFakeHand();
      ClimbUpright();
      break;
    case Track::CustomRig::None:
      break;
  }
}

void Player::BuildTransition(Track& from, Track* to) {
  SplineTrack* transition = _transitionTrack.Get();
  if (!transition) return;
  if (!to) {
    // A level with a single track has nowhere to go from its end.
    engine::Log::Error("{}: no track follows {}; the run stops at its end", gameObject().Name(), from.gameObject().Name());
    return;
  }
  // Only the two end points are moved, to close the gap between the tracks. If a point is missing
  // on either side, that end of the transition stays where it was.
  engine::GameObject* start = transition->StartPoint();
  engine::GameObject* end = transition->EndPoint();
  if (start && from.EndPoint()) start->transform().SetPosition(from.EndPoint()->transform().Position());
  if (end && to->StartPoint()) end->transform().SetPosition(to->StartPoint()->transform().Position());
}

// A ladder runs straight up: facing along it would lay the body on its back. The runner
// keeps its heading, upright, until it leaves the ladder.
void Player::ClimbUpright() {
  engine::SplineFollower* follower = _follower.Get();
  if (!follower) return;
  follower->SetFaceDirection(false);
  glm::vec3 heading = transform().Forward();
  heading.y = 0;
  // A heading that is almost vertical has no horizontal part to turn by, so below this length the
  // rotation is left as it is.
  if (glm::length(heading) > 1e-4f) transform().SetRotation(engine::LookRotation(heading));
}

void Player::FaceAlongTracks() {
  if (engine::SplineFollower* follower = _follower.Get()) follower->SetFaceDirection(true);
}

void Player::EndGeneralTrackHandler() {
  FaceAlongTracks();
  if (Track* track = _currentTrack.Get()) {
    // AttachToTrack subscribes on each attach, so leaving must unsubscribe; otherwise the handler
    // would stay on a track that the runner is no longer on.
    track->TrackEnd.Unsubscribe(this, &Player::EndGeneralTrackHandler);
    track->Disattach(*this);
  }
  _currentTrack = nullptr;

  SplineTrack* transition = _transitionTrack.Get();
  // Null when no transition track was made; OnPhysicsStep then leaves the follower's speed alone.
  _currentTrack = transition;
  if (transition) {
    transition->Attach(*this);
    transition->TrackEnd.Subscribe(this, &Player::EndTransitionTrackHandler);
  }
  // Pack plays its clip even on a closed suit, so only an open one is packed here.
  if (Jumpsuite* suit = _jumpsuite.Get(); suit && suit->Opened()) suit->Pack();
  // All three are cleared whichever pose the track had, which also covers the two that a reset
  // leaves set.
  SetBool(_ladderBoolAnimator, false);
  SetBool(_ropeBoolAnimator, false);
  SetBool(_jumpSuiteBoolAnimator, false);
  if (::Gun* gun = Gun()) {
    if (::WeaponSwitcher* switcher = WeaponSwitcher()) switcher->TrySwitchHand(::WeaponSwitcher::Hand::Right);
    gun->RestorePositionInHand();
    // Undoes the DisableFakeHand of the rope and ladder poses; it runs after other tracks as well.
    gun->EnableFakeHand();
  }
}

void Player::EndTransitionTrackHandler() {
  if (SplineTrack* transition = _transitionTrack.Get()) {
    transition->TrackEnd.Unsubscribe(this, &Player::EndTransitionTrackHandler);
    transition->Disattach(*this);
  }
  _currentTrack = nullptr;
  // The runner must have left the transition before this call, because AttachToTrack moves the
  // transition's end points to the next gap. Without a next track the chain ends here, with no
  // current track.
  if (Track* next = _nextTrack.Get()) AttachToTrack(*next);
}

// --- Zones and hits ------------------------------------------------------------------

void Player::OnTriggerStay(engine::Collider& other) {
  engine::GameObject& object = other.gameObject();

  // A zone without an enemy still stops the runner; the aim, the swing target and the choice of
  // hand are then skipped.
  if (auto* zone = object.GetComponent<ShootingZone>()) {
    zone->Init(*this);
    Enemy* enemy = zone->TargetEnemy();
    engine::Transform* enemyTransform = enemy ? &enemy->transform() : nullptr;
    if (enemyTransform) StartRoutine(AimAtTarget(*enemyTransform, PrepareDuration()));
    StartRoutine(StopMovement(StopDuration()));
    if (::GunSwinger* swinger = _gunSwinger.Get(); swinger && enemyTransform) swinger->SetTarget(*enemyTransform, zone->Rigged);
    if (enemyTransform) {
      const glm::vec3 delta = enemyTransform->Position() - transform().Position();
      const float distance = glm::length(delta);
      // When the two positions almost coincide, the direction becomes zero instead of a division
      // by nearly nothing. Its dot product is then 0, which picks the left hand.
      const glm::vec3 d = distance > 1e-5f ? delta / distance : glm::vec3(0);
      // An enemy straight ahead counts as standing on the left.
      const bool right = glm::dot(d, transform().Right()) > 0;
      if (::WeaponSwitcher* switcher = WeaponSwitcher())
        switcher->TrySwitchHand(right ? ::WeaponSwitcher::Hand::Right : ::WeaponSwitcher::Hand::Left);
      // The flag is the inverse of the hand choice: a dot product of 0.3 gives the right hand and
      // false, -0.3 the left hand and true.
      SetBool(_leftSideBoolAnimator, !right);
    }
  }

  if (auto* appearing = object.GetComponent<EnemyAppearingZone>()) appearing->Init();

  if (auto* trigger = object.GetComponent<CameraSwitchingTrigger>()) {
    // This handler can run again while the runner is still inside the volume; with its collider
    // off the trigger acts once.
    if (auto* collider = object.GetComponent<engine::Collider>()) collider->SetEnabled(false);
    if (CameraFollowing* camera = CameraFollowing::OfMainCamera(world())) {
      // The anchor tells the two kinds of trigger apart: without one the camera goes back to
      // following.
      if (trigger->Anchor())
        camera->TrySwitchToVertical(*trigger);
      else
        camera->SwitchToFollowing();
    }
  }
}

void Player::OnCollisionEnter(const engine::Collision& collision) {
  Bullet* bullet = collision.gameObject ? collision.gameObject->GetComponent<Bullet>() : nullptr;
  if (!bullet) return;
  // Bullets fired by the runner itself, and bullets that arrive once it is dead, cause no hit.
  if (bullet->Releaser() != this && !dead) {
    ReceiveHit(*bullet, false);
    return;
  }
  engine::Log::Info("{}{}", gameObject().Name(), kSelfShotPrevented);
}

// One hit kills: neither the bullet nor the headshot flag makes a difference.
void Player::ReceiveHit(Bullet&, bool) { Die(); }

void Player::Die() {
  GunKeeper::Die();
  StartRoutine(StopAiming(PrepareDuration(), true));
  // The layer stays at full weight until ResetOnLevelStart sets it back to 0.
  SetLayerWeight(kHitLayer, 1);
  SetTrigger(kHit);
  SetBool(kDead, true);
  if (_bus) _bus->Broadcast<LostSignal>();
}

// --- Duel ----------------------------------------------------------------------------

void Player::EndTurningHandler() {
  if (::GunSwinger* swinger = _gunSwinger.Get()) swinger->StartSwinging();
}

void Player::AttemptToShoot() {
  ::GunSwinger* swinger = _gunSwinger.Get();
  // The swing begins in EndTurningHandler, so a tap made while the runner is still turning is
  // ignored.
  if (!swinger || !swinger->InSwinging()) return;
  swinger->StopSwinging();
  Shoot();
}

// --- Win and reset -------------------------------------------------------------------

void Player::WinHandle() {
  // Must come first: a StartMovement still running would go on raising _currentSpeed after the
  // stop, and the routines started below would be ended too.
  StopAllRoutines();
  if (::GunSwinger* swinger = _gunSwinger.Get(); swinger && swinger->InSwinging()) swinger->StopSwinging();
  _ableToMove = false;
  StartRoutine(StopMovement(0));
  // Only a stance with some weight left has an aim to release.
  if (GunStanceRigger* r = rigger.Get(); r && r->Weight() > 0) StartRoutine(StopAiming(1, false));
  SetBool(kRunning, false);
}

void Player::ResetOnLevelStart() {
  // Ends leftover ramps and aiming from the last run. It has to precede the routines started
  // below, or it would end them as well.
  StopAllRoutines();
  if (::GunSwinger* swinger = _gunSwinger.Get()) {
    if (swinger->InSwinging()) swinger->StopSwinging();
    // Also a duel whose turn has not ended yet: the swinger would keep aiming at its enemy.
    swinger->ResetOnLevelStart();
  }
  if (rigger) StartRoutine(StopAiming(0, false));
  SetTrigger(_resetTriggerAnimator);
  // "Rope" and "Jumpsuite" stay: the next transition clears them.
  SetBool(_ladderBoolAnimator, false);
  SetBool(_runningBoolAnimator, false);
  SetBool(_leftSideBoolAnimator, false);
  if (Jumpsuite* suit = _jumpsuite.Get()) suit->ResetOnLevelStart();
  _currentSpeed = 0;
  if (Track* track = _currentTrack.Get()) {
    // The current track may be a general one or the transition, so both end handlers are removed
    // without asking which.
    track->TrackEnd.Unsubscribe(this, &Player::EndGeneralTrackHandler);
    track->TrackEnd.Unsubscribe(this, &Player::EndTransitionTrackHandler);
    track->Disattach(*this);
  }
  _currentTrack = nullptr;
  _nextTrack = nullptr;
  // After a reset on a ladder the follower would otherwise keep the facing that ClimbUpright
  // switched off.
  FaceAlongTracks();
  // Lifts the block that a win puts on ContinueMovement.
  _ableToMove = true;
  dead = false;
  SetLayerWeight(kHitLayer, 0);
  SetBool(kDead, false);
  if (SlowMotionManager* slowMotion = SlowMotionManager::Instance) slowMotion->ResetOnLevelStart();
  // With the collider off for this time, the runner does not set off zones or bullets while the
  // level is being set up.
  StartRoutine(DisableColliderWhileLoading(Settings().DisablingTimeWhileLoading));
}

engine::Routine Player::DisableColliderWhileLoading(float seconds) {
  if (engine::Collider* c = _collider.Get()) c->SetEnabled(false);
  co_await engine::RealSeconds{seconds};
  // The handle is read again because the collider may have been destroyed during the wait.
  if (engine::Collider* c = _collider.Get()) c->SetEnabled(true);
}
