#pragma once
// The game's sounds, played by listening to what happens: each gun's shot once per volley,
// bullets striking a body or a head, the duel's slow-motion sweep in and out, the laser's hum
// while the gun sways, the boss's hit and teleport, deaths, the win and loss stingers, button
// clicks and the menu and play music. Slow motion (the time scale and the duel's slowdown)
// bends the pitch of the game's sounds; a pause holds them. The sound switch mutes
// everything and is stored under "SoundOn".
//
// It edits none of the classes it listens to: it finds the runner, its guns and the duel's
// enemy when a duel starts, and every button of the scene at its first frame (buttons copied
// in later click through a ClickSound, or call its PlayClick from their configured onClick).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Contact.h"
#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "engine/core/Task.h"
#include "engine/di/Container.h"
#include "game/feel/DuelWatch.h"
#include "game/feel/StoredSwitch.h"

namespace engine {
class Audio;
class Button;
class PreferenceStore;
}  // namespace engine
namespace Tavrin::Services::Saves {
class ISaveManager;
}

class Bullet;
class Enemy;
class Gun;
class GunKeeper;
class LevelManager;
class Player;
class ShootingStartedSignal;

class SoundEffects : public engine::Component, public engine::di::Injectable {
 public:
  static constexpr const char* kSoundOnKey = "SoundOn";

  // The clips it plays, by file name under assets/sounds.
  static constexpr const char* kShotPistol = "shot_pistol";
  static constexpr const char* kShotShotgun = "shot_shotgun";
  static constexpr const char* kShotRifle = "shot_rifle";
  static constexpr const char* kHitBody = "hit_body";
  static constexpr const char* kHitHead = "hit_head";
  static constexpr const char* kSlowMotionIn = "slowmo_in";
  static constexpr const char* kSlowMotionOut = "slowmo_out";
  static constexpr const char* kLaserHum = "laser_hum";
  static constexpr const char* kBossHit = "boss_hit";
  static constexpr const char* kBossTeleport = "boss_teleport";
  static constexpr const char* kEnemyDeath = "enemy_death";
  static constexpr const char* kRunnerDeath = "runner_death";
  static constexpr const char* kWin = "win";
  static constexpr const char* kLose = "lose";
  static constexpr const char* kClick = "click";
  static constexpr const char* kMenuMusic = "music_menu";
  static constexpr const char* kPlayMusic = "music_play";
  static constexpr std::array<const char*, 17> kAllSounds{
      kShotPistol,   kShotShotgun, kShotRifle,   kHitBody, kHitHead, kSlowMotionIn, kSlowMotionOut, kLaserHum, kBossHit,
      kBossTeleport, kEnemyDeath,  kRunnerDeath, kWin,     kLose,    kClick,        kMenuMusic,     kPlayMusic};

  // The shot a gun makes, by its stance (handgun, assault rifle, shotgun).
  static const char* ShotSoundFor(const Gun& gun);

  bool SoundOn() const { return _soundOn; }
  // The settings' sound switch: mutes or unmutes everything at once and stores the choice.
  void SetSoundOn(bool on);
  // After the switch changed or was read back at start.
  engine::Event<bool> SoundSwitched;
  void PlayClick();

  void Inject(engine::di::Container& container) override;
  // Collaborators where no container injects them; any may be null.
  void SetCollaborators(engine::Audio* audio, engine::di::SignalBus* bus, Tavrin::Services::Saves::ISaveManager* saves,
                        engine::PreferenceStore* store, LevelManager* levelManager);

  static void Describe(engine::TypeBuilder<SoundEffects>& t);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  struct Volley {
    engine::Handle<Gun> gun;
    double lastAt = 0;      // scaled time of its last bullet
    std::int32_t left = 0;  // bullets still to come
  };

  engine::Task<> ReadSoundSwitch();
  void Subscribe();
  void OnShootingStarted(const ShootingStartedSignal& signal);
  void OnShot(const engine::Handle<Gun>& gun, Bullet& bullet);
  void OnBulletCollided(Bullet& bullet, const engine::Collision& collision);
  void OnEnemyHit(const engine::Handle<Enemy>& enemy, bool headshot);
  void ListenToButtons();
  void Stinger(const char* sound);
  void Effect(const char* sound, float volume = 1);
  void FollowSlowMotion();
  void FollowLaser();
  Player* FindPlayer() const;

  engine::Audio* _audio = nullptr;
  engine::di::SignalBus* _bus = nullptr;
  Tavrin::Services::Saves::ISaveManager* _saveManager = nullptr;
  engine::PreferenceStore* _store = nullptr;
  engine::Handle<LevelManager> _levelManager;
  bool _subscribed = false;

  // Configured (editor data).
  float _effectsVolume = 1;
  float _musicVolume = 0.6f;
  float _humVolume = 0.5f;
  float _clickVolume = 0.7f;
  // The pitch of the game's sounds while the duel has the characters frozen (1: no bend).
  float _duelPitch = 0.8f;

  bool _soundOn = true;
  StoredSwitch _switch{kSoundOnKey};
  engine::Task<> _reading;
  DuelWatch _watch;
  std::vector<Volley> _volleys;
  std::vector<engine::Handle<engine::Button>> _buttons;
  engine::VoiceId _hum;
  float _lastSlowMotion = 1;
  int _sweep = 0;  // -1 slowing down, 1 speeding up
  bool _resyncSlowMotion = true;
};
