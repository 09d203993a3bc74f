#pragma once
// The player character: a gun keeper that runs by itself along the level's chain of tracks
// (track, transition track, next track), takes the body pose of ladder, rope and jumpsuit
// tracks, stops and turns for a duel when it runs into a shooting zone, fires on a tap,
// dies from an enemy's bullet and stops for good on a win.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/splines/SplineFollower.h"
#include "game/movement/PlayerConfig.h"
#include "game/weapons/GunKeeper.h"

namespace engine {
class Collider;
}

class GunSwinger;
class LevelManager;
class SplineTrack;
class TappingButton;
class Track;

class Player : public GunKeeper, public engine::di::Injectable {
 public:
  static constexpr const char* kLeftSide = "LeftSide";
  static constexpr const char* kLadder = "Ladder";
  static constexpr const char* kRope = "Rope";
  static constexpr const char* kJumpsuite = "Jumpsuite";
  static constexpr const char* kRunning = "Running";
  static constexpr const char* kReset = "Reset";
  static constexpr const char* kDead = "Dead";
  static constexpr const char* kHit = "Hit";
  static constexpr int kHitLayer = 2;
  static constexpr const char* kSelfShotPrevented = "'s self-shot prevented";

  // The run begins at the configured speed at once, with no ramp.
  void StartLevel();
  // Attaches the character to a general track and builds the transition to the next one.
  void AttachToTrack(Track& track);
  // After a won duel: release the aim and ramp back up to running speed.
  void ContinueMovement();
  // Back to the state of a fresh level run.
  void ResetOnLevelStart();

  engine::Transform* AimTarget() const override;
  ::GunSwinger* GunSwinger() const { return _gunSwinger.Get(); }
  // The spline follower on the character's own object; it moves the character along tracks.
  engine::SplineFollower* Follower() const { return _follower.Get(); }

  float CurrentSpeed() const { return _currentSpeed; }
  bool AbleToMove() const { return _ableToMove; }
  const std::shared_ptr<PlayerConfig>& Config() const { return _config; }
  Track* CurrentTrack() const { return _currentTrack.Get(); }
  Track* NextTrack() const { return _nextTrack.Get(); }
  SplineTrack* TransitionTrack() const { return _transitionTrack.Get(); }
  engine::Collider* GetCollider() const { return _collider.Get(); }

  // Handlers, public so that scenes and tests can drive them.
  void WinHandle();
  void AttemptToShoot();

  void Inject(engine::di::Container& container) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // Scene wiring (editor data), and collaborators where no container injects them.
  void SetConfig(std::shared_ptr<PlayerConfig> config) { _config = std::move(config); }
  void SetGunSwinger(::GunSwinger* swinger);
  void SetTransitionTrackSampler(SplineTrack* sampler);
  void SetCollaborators(engine::di::SignalBus* bus, LevelManager* levelManager, TappingButton* tappingButton);

  static void Describe(engine::TypeBuilder<Player>& t);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void ReceiveHit(Bullet& bullet, bool headshot) override;
  void Die() override;

 private:
  const PlayerConfig& Settings() const;
  static float PrepareDuration();
  static float StopDuration();

  engine::Routine StartMovement(float duration);
  engine::Routine StopMovement(float duration);
  engine::Routine DisableColliderWhileLoading(float seconds);

  void EndTurningHandler();
  void EndGeneralTrackHandler();
  void EndTransitionTrackHandler();
  void BuildTransition(Track& from, Track* to);
  void EndRun(Track& last);
  void ClimbUpright();
  void FaceAlongTracks();
  void SetBool(const std::string& name, bool value);
  void SetTrigger(const std::string& name);
  void SetLayerWeight(int layer, float weight);

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<LevelManager> _levelManager;
  engine::Handle<TappingButton> _tappingButton;
  std::shared_ptr<PlayerConfig> _config;
  engine::Handle<engine::SplineFollower> _follower;
  engine::Handle<engine::Collider> _collider;
  engine::Handle<::GunSwinger> _gunSwinger;
  float _currentSpeed = 0;
  bool _ableToMove = true;
  // Switches the collider off for a moment after every reset; the run's start ends it early.
  engine::RoutineHandle _colliderOff;
  engine::RoutineHandle _turn;  // the turn toward a duel's enemy, whose end starts the sway
  engine::Handle<SplineTrack> _transitionTrackSampler;
  engine::Handle<SplineTrack> _transitionTrack;
  engine::Handle<Track> _currentTrack;
  engine::Handle<Track> _nextTrack;
  // The general tracks run since the last reset: the way never leads back into them.
  std::vector<engine::Handle<Track>> _tracksRun;
  const std::string _leftSideBoolAnimator = kLeftSide;
  const std::string _ladderBoolAnimator = kLadder;
  const std::string _ropeBoolAnimator = kRope;
  const std::string _jumpSuiteBoolAnimator = kJumpsuite;
  const std::string _runningBoolAnimator = kRunning;
  const std::string _resetTriggerAnimator = kReset;
};
