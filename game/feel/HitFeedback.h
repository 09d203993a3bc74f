#pragma once
// What a duel looks like when it strikes: a muzzle flash and a tracer for every bullet,
// sparks where a bullet hits, a flash and a short camera shake at a headshot, a tint over the
// picture while the duel's slow motion lasts, and the fall of whoever dies: the body goes limp
// and tips over along the hit's direction, pushed as hard as the hit was. The runner's fall
// plays while the lost screen waits.
//
// Like the sound effects it only listens (to the duel's signals, the guns, the bullets and
// the fighters) and edits none of them. Its effects come from templates played from small
// pools made once, so a running duel allocates nothing. All of it can be switched off for
// testers ("FeelEffects", stored; on unless switched off): then nothing is spawned or run.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Contact.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Task.h"
#include "engine/di/Container.h"
#include "game/feel/DuelWatch.h"
#include "game/feel/StoredSwitch.h"

namespace engine {
class Animator;
class CameraBrain;
class GameObject;
class Image;
class PreferenceStore;
class RigBuilder;
class Transform;
}  // namespace engine
namespace engine::di {
class SignalBus;
}
namespace Tavrin::Services::Saves {
class ISaveManager;
}

class Bullet;
class Enemy;
class FeelEffect;
class Gun;
class GunKeeper;
class LevelManager;
class Player;

class HitFeedback : public engine::Component, public engine::di::Injectable {
 public:
  static constexpr const char* kEffectsOnKey = "FeelEffects";

  // The scene's one, or null.
  static HitFeedback* InScene(const engine::World& world);

  void Inject(engine::di::Container& container) override;
  void SetCollaborators(engine::di::SignalBus* bus, Tavrin::Services::Saves::ISaveManager* saves, engine::PreferenceStore* store,
                        LevelManager* levelManager);

  bool EffectsOn() const { return _effectsOn; }
  // Switching off ends what plays (a fallen body stands up again) and is stored.
  void SetEffectsOn(bool on);
  void ToggleEffects() { SetEffectsOn(!_effectsOn); }

  // What plays now, for tests and the testers' panel.
  std::int32_t PlayingEffects() const;
  bool Falling(const GunKeeper& who) const;
  bool Shaking() const { return _shakeLeft > 0; }
  float TintAmount() const { return _tintAmount; }

  static void Describe(engine::TypeBuilder<HitFeedback>& t);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  struct Pool {
    std::vector<engine::Handle<FeelEffect>> effects;
    std::size_t next = 0;
  };
  struct Hit {
    engine::Handle<GunKeeper> who;
    glm::vec3 direction{0, 0, 1};
    float strength = 1;
    bool fromBullet = false;  // else only the head's word, which may come before the bullet's
    bool headshot = false;
  };
  struct Limb {
    engine::Handle<engine::GameObject> bone;
    glm::quat start{1, 0, 0, 0};
    glm::vec3 axis{1, 0, 0};  // in the bone's parent space
    float angle = 0;          // degrees when fully fallen
  };
  struct Fall {
    engine::Handle<GunKeeper> who;
    engine::Handle<engine::GameObject> hips;
    engine::Handle<engine::Animator> animator;
    engine::Handle<engine::RigBuilder> rig;
    bool animatorWasOn = false, rigWasOn = false;
    glm::vec3 startPosition{0};
    glm::quat startRotation{1, 0, 0, 0};
    glm::vec3 axis{1, 0, 0};  // the tip's axis and push, in the hips' parent space
    glm::vec3 push{0};
    std::array<Limb, 3> limbs;
    float age = 0, duration = 1;
  };

  engine::Task<> ReadSwitch();
  void Subscribe();
  void MakePools();
  enum PoolKind : std::size_t { kMuzzle, kTrail, kSparks, kHeadshot, kPoolKinds };
  const engine::Handle<engine::GameObject>& Sampler(PoolKind kind) const;
  FeelEffect* Take(PoolKind kind);
  Player* FindPlayer() const;

  void OnShot(const engine::Handle<Gun>& gun, Bullet& bullet);
  void OnBulletCollided(Bullet& bullet, const engine::Collision& collision);
  void OnEnemyHit(const engine::Handle<Enemy>& enemy, bool headshot);
  void OnDied(GunKeeper& who);

  void StartFall(GunKeeper& who, glm::vec3 direction, float strength);
  void PoseFall(Fall& fall, float t) const;
  void StandUp();
  void FollowFalls(float dt);
  void FollowShake(float dt);
  void FollowTint();
  void StopAll();

  // Data of the template.
  engine::Handle<engine::GameObject> _muzzleFlash, _tracer, _sparks, _headshotFlash;
  std::int32_t _poolSize = 6;
  float _shakeDuration = 0.3f;   // real seconds
  float _shakeStrength = 0.08f;  // world units at the start
  float _shakeAngle = 1.2f;      // degrees of roll at the start
  float _shakeFrequency = 24;    // swings a second
  engine::Handle<engine::Image> _tint;
  glm::vec4 _tintColor{0.25f, 0.45f, 1, 0.08f};  // at the duel's standstill
  float _headshotTint = 1.8f;                    // how much stronger while time itself slows
  float _fallDuration = 0.7f;                    // scaled seconds of a hit of strength 1
  float _fallAngle = 84;                         // degrees from upright when down
  float _limpAngle = 40;                         // how far the head and arms flop
  float _knockBack = 0.3f;                       // world units a hit of strength 1 pushes the body
  float _headshotImpulse = 1.6f;                 // a headshot's strength against a body hit's 1

  engine::di::SignalBus* _bus = nullptr;
  Tavrin::Services::Saves::ISaveManager* _saveManager = nullptr;
  engine::PreferenceStore* _store = nullptr;
  engine::Handle<LevelManager> _levelManager;
  StoredSwitch _switch{kEffectsOnKey};
  engine::Task<> _reading;
  bool _effectsOn = true;
  bool _subscribed = false;

  std::array<Pool, kPoolKinds> _pools;
  DuelWatch _watch;
  std::vector<Hit> _hits;                         // this frame's hits, by bullet and by head
  std::vector<engine::Handle<GunKeeper>> _dying;  // died this frame; they fall at its end
  std::vector<Fall> _falls;
  engine::Handle<engine::CameraBrain> _shaken;
  float _shakeLeft = 0, _shakeAge = 0;
  float _tintAmount = 0;
};
