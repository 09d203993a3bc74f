#include "game/feel/SoundEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Selectable.h"
#include "framework/saves/ISaveManager.h"
#include "game/feel/ClickSound.h"
#include "game/duel/SlowMotionManager.h"
#include "game/enemies/Boss.h"
#include "game/enemies/Enemy.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunSwinger.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

using namespace TavrinDemo::Signals::Common;

namespace {
// A change of the slowdown factor smaller than this in one frame is not a sweep.
constexpr float kSweepThreshold = 1e-3f;
// How long after a boss hit to look whether it has moved to its next point.
// How late a queued bullet may come and still belong to its volley, in scaled seconds.
constexpr double kQueueSlack = 0.1;
constexpr float kTeleportCheckDelay = Boss::kTeleportDelay + 0.05f;

// Each signal only if the scene declares it: a scene without a pause has no pause to hold.
template <class T, class F>
void SubscribeIfDeclared(engine::di::SignalBus& bus, const engine::Object* owner, F fn) {
  if (bus.IsDeclared<T>()) bus.Subscribe<T>(std::function<void(const T&)>(std::move(fn)), owner);
}
}  // namespace

void SoundEffects::Describe(engine::TypeBuilder<SoundEffects>& t) {
  t.Field("_effectsVolume", &SoundEffects::_effectsVolume)
      .Field("_musicVolume", &SoundEffects::_musicVolume)
      .Field("_humVolume", &SoundEffects::_humVolume)
      .Field("_clickVolume", &SoundEffects::_clickVolume)
      .Field("_duelPitch", &SoundEffects::_duelPitch);
}

const char* SoundEffects::ShotSoundFor(const Gun& gun) {
  const auto stance = gun.Config() ? gun.Config()->gunStance : WeaponSwitcher::GunStance::Handgun;
  switch (stance) {
    case WeaponSwitcher::GunStance::Shotgun:
      return kShotShotgun;
    case WeaponSwitcher::GunStance::AssaultRiffle:
      return kShotRifle;
    case WeaponSwitcher::GunStance::Handgun:
      break;
  }
  return kShotPistol;
}

void SoundEffects::Inject(engine::di::Container& c) {
  _audio = c.TryResolve<engine::Audio>();
  _bus = c.TryResolve<engine::di::SignalBus>();
  _saveManager = c.TryResolve<Tavrin::Services::Saves::ISaveManager>();
  _store = c.TryResolve<engine::PreferenceStore>();
  _levelManager = c.TryResolve<LevelManager>();
}

void SoundEffects::SetCollaborators(engine::Audio* audio, engine::di::SignalBus* bus, Tavrin::Services::Saves::ISaveManager* saves,
                                    engine::PreferenceStore* store, LevelManager* levelManager) {
  _audio = audio;
  _bus = bus;
  _saveManager = saves;
  _store = store;
  _levelManager = levelManager;
}

// --- The sound switch ---------------------------------------------------------------------

// A player who never touched the switch hears the game.
engine::Task<> SoundEffects::ReadSoundSwitch() {
  const std::optional<bool> on = co_await _switch.Read();
  if (!on) co_return;
  _soundOn = *on;
  if (_audio) _audio->SetMuted(!*on);
  SoundSwitched.Invoke(*on);
}

void SoundEffects::SetSoundOn(bool on) {
  _soundOn = on;
  if (_audio) _audio->SetMuted(!on);
  _switch.Save(on);
  SoundSwitched.Invoke(on);
}

// --- Listening ----------------------------------------------------------------------------

void SoundEffects::OnCreate() {
  if (!_audio) engine::Log::Warning("SoundEffects on {}: no audio service bound; the game stays silent", gameObject().Name());
  _switch.Bind(_saveManager, _store);
  _watch.Start(*this, {.runnerDied = [this](GunKeeper&) { Effect(kRunnerDeath); },
                       .enemyDied = {},
                       .enemyHit = [this](const engine::Handle<Enemy>& e, bool headshot) { OnEnemyHit(e, headshot); },
                       .shot = [this](const engine::Handle<Gun>& g, Bullet& b) { OnShot(g, b); }});
  _reading = ReadSoundSwitch();
  Subscribe();
}

void SoundEffects::Subscribe() {
  if (!_bus || _subscribed) return;
  _subscribed = true;
  auto& bus = *_bus;
  SubscribeIfDeclared<ShootingStartedSignal>(bus, this, [this](const ShootingStartedSignal& s) { OnShootingStarted(s); });
  SubscribeIfDeclared<EnemyDiedSignal>(bus, this, [this](const EnemyDiedSignal&) { Effect(kEnemyDeath); });
  SubscribeIfDeclared<WinSignal>(bus, this, [this](const WinSignal&) { Stinger(kWin); });
  SubscribeIfDeclared<LostSignal>(bus, this, [this](const LostSignal&) { Stinger(kLose); });
  SubscribeIfDeclared<LevelStartSignal>(bus, this, [this](const LevelStartSignal&) {
    _resyncSlowMotion = true;
    if (Player* p = FindPlayer()) _watch.Watch(*p);
    if (_audio) _audio->PlayMusic(kPlayMusic, _musicVolume);
  });
  auto toMenu = [this](const auto&) {
    _resyncSlowMotion = true;
    if (_audio) _audio->PlayMusic(kMenuMusic, _musicVolume);
  };
  SubscribeIfDeclared<EnterGameSignal>(bus, this, toMenu);
  SubscribeIfDeclared<ToMainMenuSignal>(bus, this, toMenu);
  SubscribeIfDeclared<LevelRestartedSignal>(bus, this, [this](const LevelRestartedSignal&) { _resyncSlowMotion = true; });
  SubscribeIfDeclared<PauseSignal>(bus, this, [this](const PauseSignal&) {
    if (_audio) _audio->SetHeld(true);
  });
  SubscribeIfDeclared<UnpauseSignal>(bus, this, [this](const UnpauseSignal&) {
    if (_audio) _audio->SetHeld(false);
  });
}

void SoundEffects::OnFirstFrame() {
  ListenToButtons();
  if (Player* p = FindPlayer()) _watch.Watch(*p);
  if (_audio && _audio->MusicName().empty()) _audio->PlayMusic(kMenuMusic, _musicVolume);
}

void SoundEffects::OnDestroy() {
  if (!_audio) return;
  _audio->Stop(_hum);
  _audio->StopMusic();
}

Player* SoundEffects::FindPlayer() const { return DuelWatch::FindRunner(world(), _levelManager.Get()); }

void SoundEffects::OnShootingStarted(const ShootingStartedSignal& signal) {
  if (Player* p = FindPlayer()) _watch.Watch(*p);
  if (Enemy* e = signal.Enemy()) _watch.Watch(*e);
}

// A volley is the bullets of one pull of the trigger: all at once, or a queue that comes
// `inQueueBulletDelay` apart. The first bullet of each plays the gun's shot.
void SoundEffects::OnShot(const engine::Handle<Gun>& gun, Bullet& bullet) {
  bullet.Collided.Subscribe(this, &SoundEffects::OnBulletCollided);
  Gun* g = gun.Get();
  if (!g) return;
  const double now = time().TimeSinceStart();
  const auto& config = g->Config();
  const std::int32_t count = config ? std::max(config->bulletsCount, 1) : 1;
  const double gap = config ? double(config->inQueueBulletDelay) : 0.0;
  std::erase_if(_volleys, [](const Volley& v) { return !v.gun; });
  auto it = std::find_if(_volleys.begin(), _volleys.end(), [&](const Volley& v) { return v.gun.Get() == g; });
  // A queued bullet comes at the first frame past its delay, so a little late at a low frame rate.
  if (it != _volleys.end() && it->left > 0 && now - it->lastAt <= gap + kQueueSlack) {
    --it->left;
    it->lastAt = now;
    return;
  }
  if (it == _volleys.end()) it = _volleys.insert(_volleys.end(), Volley{gun, 0, 0});
  it->lastAt = now;
  it->left = count - 1;
  Effect(ShotSoundFor(*g));
}

void SoundEffects::OnBulletCollided(Bullet&, const engine::Collision& collision) {
  engine::GameObject* struck = collision.gameObject;
  if (!struck) return;
  // Enemies say for themselves whether it was the head (Hitted); the runner has no head hit.
  if (struck->GetComponentInParent<Enemy>()) return;
  if (struck->GetComponentInParent<Player>()) Effect(kHitBody);
}

void SoundEffects::OnEnemyHit(const engine::Handle<Enemy>& enemy, bool headshot) {
  Enemy* e = enemy.Get();
  if (!e) return;
  if (auto* boss = dynamic_cast<Boss*>(e)) {
    Effect(kBossHit);
    if (headshot) Effect(kHitHead, 0.8f);
    if (boss->Dead()) return;
    // It teleports a moment later, when it has a point left to go to.
    const glm::vec3 was = boss->transform().Position();
    Invoke(
        [this, enemy, was] {
          Enemy* b = enemy.Get();
          if (b && !b->Dead() && glm::distance(b->transform().Position(), was) > 0.01f) Effect(kBossTeleport);
        },
        kTeleportCheckDelay);
    return;
  }
  Effect(headshot ? kHitHead : kHitBody);
}

void SoundEffects::ListenToButtons() {
  for (engine::GameObject* root : world().RootObjects())
    for (engine::Button* b : root->GetComponentsInChildren<engine::Button>(true)) {
      if (b->GetComponent<ClickSound>()) continue;  // it clicks by itself
      if (std::any_of(_buttons.begin(), _buttons.end(), [&](const auto& h) { return h.Get() == b; })) continue;
      _buttons.emplace_back(b);
      b->onClick.AddListener(this, &SoundEffects::PlayClick);
    }
}

// --- Playing ------------------------------------------------------------------------------

void SoundEffects::PlayClick() {
  if (_audio) _audio->Play(kClick, {.volume = _clickVolume, .group = engine::SoundGroup::Ui});
}

void SoundEffects::Effect(const char* sound, float volume) {
  if (_audio) _audio->Play(sound, {.volume = volume * _effectsVolume});
}

// Stingers mark the end of a run: the music and the hum stop, and a paused or stopped game
// still hears them.
void SoundEffects::Stinger(const char* sound) {
  if (!_audio) return;
  _audio->StopMusic();
  _audio->Stop(_hum);
  _hum = {};
  _audio->Play(sound, {.volume = _effectsVolume, .group = engine::SoundGroup::Ui});
}

void SoundEffects::OnFrame() {
  if (!_audio) return;
  FollowSlowMotion();
  FollowLaser();
}

void SoundEffects::FollowSlowMotion() {
  const SlowMotionManager* m = SlowMotionManager::Instance;
  const float slow = m ? std::clamp(m->AnimationSpeedModifier, 0.0f, 1.0f) : 1.0f;
  // The duel's standstill lowers the pitch a little, the time scale (a headshot's slow motion,
  // a stopped game) as far as it goes.
  _audio->SetTimeScale(time().TimeScale() * (_duelPitch + (1 - _duelPitch) * slow));
  if (_resyncSlowMotion) {
    _resyncSlowMotion = false;
    _lastSlowMotion = slow;
    _sweep = 0;
    return;
  }
  const float change = slow - _lastSlowMotion;
  _lastSlowMotion = slow;
  if (change < -kSweepThreshold && _sweep != -1) {
    _sweep = -1;
    Effect(kSlowMotionIn);
  } else if (change > kSweepThreshold && _sweep != 1) {
    _sweep = 1;
    Effect(kSlowMotionOut);
  }
}

void SoundEffects::FollowLaser() {
  const Player* p = _watch.Runner();
  const GunSwinger* s = p ? p->GunSwinger() : nullptr;
  const bool swaying = s && s->InSwinging();
  const bool humming = _audio->IsPlaying(_hum);
  if (swaying && !humming) {
    _hum = _audio->Play(kLaserHum, {.volume = _humVolume * _effectsVolume, .loop = true});
  } else if (!swaying && humming) {
    _audio->Stop(_hum);
    _hum = {};
  }
}
