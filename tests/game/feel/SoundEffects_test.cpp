// The game's sound triggers, heard through the audio service's record and its mixed output:
// one shot sound per volley of each gun kind, hits, the duel's sweeps and hum, the pitch bent
// by slow motion, and the sound switch kept across a restart.

#include "game/feel/SoundEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Transform.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Selectable.h"
#include "framework/saves/PrefsSaveManager.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/Boss.h"
#include "game/enemies/BossTPPoint.h"
#include "game/feel/ClickSound.h"
#include "game/feel/FeelRegistration.h"
#include "game/feel/SoundInstaller.h"
#include "signals/CommonSignals.h"
#include "tests/game/support/GameFixture.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The sounds come from the source tree, so the tests play the shipped files and need no samples of
// their own.
const fs::path kSounds = fs::path(SWAYSHOT_SOURCE_DIR) / "assets" / "sounds";

// With manual output the test itself asks for the mix through Render(), so it decides how much
// sound time passes and can measure what comes out. Recording is what lets Count() and Last() look
// up each start afterwards.
std::unique_ptr<engine::Audio> RecordingAudio() {
  auto audio = std::make_unique<engine::Audio>(engine::Audio::Output::Manual);
  audio->LoadFolder(kSounds);
  audio->SetRecording(true);
  return audio;
}

// The root mean square of the samples, summed in double. Samples of 0.3 and -0.3 give 0.3, where a
// plain average would give 0. No samples at all count as silence instead of dividing by zero, and
// only a mix of pure zeros gives exactly 0.
double Rms(const std::vector<float>& out) {
  double sum = 0;
  for (float v : out) sum += double(v) * v;
  return out.empty() ? 0 : std::sqrt(sum / double(out.size()));
}

// A level with an armed runner and one armed enemy. The sound effects are not made here: each test
// calls MakeSounds() itself, after adding the buttons, bosses or signals that must exist before
// the component starts.
class SoundFixture : public ::testing::Test {
 protected:
  SoundFixture() : audio(RecordingAudio()) {
    RegisterFeelTypes();
    w.MakeLevel();
    w.GiveLevelTheBus();
    r = w.MakeRunner();
    r.switcher->SwitchGun(w.GunTemplate({}));
    foe = w.MakeEnemy<Enemy>("Enemy", {0, 1.2f, 10}, &w.GunTemplate({.name = "Enemy pistol"}), &w.level->transform());
  }

  // The object stays inactive until the collaborators are set, so the component does not wake
  // without its audio and bus. The frame afterwards lets it start before the test goes on. By
  // default there is no store and no save manager, so those tests run without a kept sound switch.
  SoundEffects& MakeSounds(engine::PreferenceStore* store = nullptr, Tavrin::Services::Saves::ISaveManager* saves = nullptr) {
    auto& o = w.CreateObject("Sound effects");
    o.SetActive(false);
    auto& s = o.AddComponent<SoundEffects>();
    s.SetCollaborators(audio.get(), &w.bus, saves, store, nullptr);
    o.SetActive(true);
    w.Frame();
    return s;
  }

  // How many times the sound started, and the pitch it last started at.
  int Count(const std::string& sound) const {
    return int(std::count_if(audio->Records().begin(), audio->Records().end(),
                             [&](const engine::SoundRecord& rec) { return rec.sound == sound; }));
  }
  // Searches from the newest record back. The result is null if the sound has not started, and it
  // points into the audio's own record, so read it before starting or clearing anything.
  const engine::SoundRecord* Last(const std::string& sound) const {
    const auto& rs = audio->Records();
    auto it = std::find_if(rs.rbegin(), rs.rend(), [&](const engine::SoundRecord& rec) { return rec.sound == sound; });
    return it == rs.rend() ? nullptr : &*it;
  }

  // Calls the enemy's collision handler directly within a physics step, with a bullet owned by the
  // runner. The collider named in the contact is what makes it a head or a body hit; the bullet's
  // position plays no part.
  void Hit(bool head) {
    auto& b = w.Instantiate(w.BulletTemplate(), {0, 0, 0}, glm::quat(1, 0, 0, 0));
    b.GetComponent<Bullet>()->Init(r.player, 1);
    engine::Collision c;
    c.gameObject = &b;
    c.contacts.push_back({{}, {}, head ? static_cast<engine::Collider*>(foe.head) : foe.bodyCollider, nullptr, 0});
    w.InStep([&] { foe.enemy->OnCollisionEnter(c); });
  }

  std::unique_ptr<engine::Audio> audio;  // before the world: it outlives every component
  GameWorld w;
  GameWorld::Runner r;
  GameWorld::Foe foe;
};

TEST_F(SoundFixture, AShotPlaysItsGunsSoundOncePerVolley) {
  struct Case {
    GunSetup gun;
    const char* sound;
  };
  const Case cases[] = {
      {{.name = "Pistol"}, SoundEffects::kShotPistol},
      {{.name = "Shotgun", .stance = WeaponSwitcher::GunStance::Shotgun, .bullets = 3, .spread = 8}, SoundEffects::kShotShotgun},
      {{.name = "Rifle", .stance = WeaponSwitcher::GunStance::AssaultRiffle, .bullets = 3, .delay = 0.1f},
       SoundEffects::kShotRifle},
  };
  MakeSounds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gun.name);
    // Records are cleared for each gun, so the counts below belong to this case alone.
    audio->ClearRecords();
    // Equipped after the sound effects started: they find the new gun when a duel starts.
    r.switcher->SwitchGun(w.GunTemplate(c.gun));
    w.Frame();
    w.bus.Broadcast(ShootingStartedSignal(foe.enemy));
    int bullets = 0;
    // The counter is a local captured by reference, so this gun must not fire once its case is
    // over; the next case equips another one.
    r.player->Gun()->Shooted.Subscribe([&](Bullet&) { ++bullets; });
    for (int shot = 0; shot < 2; ++shot) {
      r.player->Gun()->Shoot();
      w.RunFor(0.6);
    }
    // Two shots of a three-bullet gun release 6 bullets but start 2 sounds. The 0.6 seconds after
    // each shot let the whole volley out before the counts are read.
    EXPECT_EQ(bullets, 2 * c.gun.bullets);
    EXPECT_EQ(Count(c.sound), 2);
    // The sum over all three kinds is also 2, so no other gun's sound was started along with the
    // right one.
    EXPECT_EQ(Count(SoundEffects::kShotPistol) + Count(SoundEffects::kShotShotgun) + Count(SoundEffects::kShotRifle), 2);
  }
}

TEST_F(SoundFixture, TheEnemysGunSoundsToo) {
  MakeSounds();
  w.bus.Broadcast(ShootingStartedSignal(foe.enemy));
  ASSERT_NE(foe.enemy->Gun(), nullptr);
  foe.enemy->Gun()->Shoot();
  EXPECT_EQ(Count(SoundEffects::kShotPistol), 1);
}

TEST_F(SoundFixture, SlowMotionBendsThePitchOfTheGameButNotOfTheInterface) {
  auto& sounds = MakeSounds();
  // Fires a shot and reads the pitch its sound started at, so every call also adds a pistol
  // record.
  auto pitchOfShot = [&] {
    r.player->Gun()->Shoot();
    return Last(SoundEffects::kShotPistol)->pitch;
  };
  EXPECT_FLOAT_EQ(pitchOfShot(), 1);

  // A headshot's slow motion: the time scale itself.
  w.time().SetTimeScale(0.5f);
  // The new time scale is set between frames, so a frame runs before the pitch is read.
  w.Frame();
  EXPECT_FLOAT_EQ(pitchOfShot(), 0.5f);
  sounds.PlayClick();
  EXPECT_FLOAT_EQ(Last(SoundEffects::kClick)->pitch, 1);
  // Started directly on the audio service while time runs at half speed. A record keeps only the
  // starting pitch, so the loop is followed through CurrentPitch().
  const auto hum = audio->Play(SoundEffects::kLaserHum, {.loop = true});
  w.time().SetTimeScale(1);
  w.Frame();
  EXPECT_FLOAT_EQ(audio->CurrentPitch(hum), 1);  // what already plays bends back as well

  // The duel's standstill sweeps in, lowers the pitch a little, and sweeps out.
  w.slowMotion->StopMotion(0.2f);
  w.RunFor(0.5);
  EXPECT_EQ(Count(SoundEffects::kSlowMotionIn), 1);
  // The time scale is back at 1 here, so the 0.8 comes from the standstill alone.
  EXPECT_FLOAT_EQ(pitchOfShot(), 0.8f);
  EXPECT_FLOAT_EQ(audio->CurrentPitch(hum), 0.8f);
  w.slowMotion->StartMotion(0.2f);
  w.RunFor(0.5);
  EXPECT_EQ(Count(SoundEffects::kSlowMotionOut), 1);
  // Still 1 from the stop before: moving again plays only the sweep out.
  EXPECT_EQ(Count(SoundEffects::kSlowMotionIn), 1);
  EXPECT_FLOAT_EQ(pitchOfShot(), 1);
}

TEST_F(SoundFixture, ADuelHumsWhileTheGunSwaysAndHitsSoundByWhereTheyLand) {
  MakeSounds();
  auto& o = w.CreateObject("Zone", &w.level->transform());
  o.transform().SetPosition({0, 0, -50});
  o.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
  auto& zone = o.AddComponent<ShootingZone>();
  zone.SetTargetEnemy(foe.enemy);
  w.Frame();
  // The trigger handler is called by hand, so entering the duel does not depend on the runner
  // reaching the zone, which lies far back at z -50.
  w.InStep([&] { r.player->OnTriggerStay(*zone.GetComponent<engine::Collider>()); });
  w.RunFor(0.8);
  ASSERT_TRUE(r.swinger->InSwinging());
  EXPECT_EQ(Count(SoundEffects::kSlowMotionIn), 1);
  EXPECT_EQ(Count(SoundEffects::kLaserHum), 1);
  audio->Render(1.0);                    // the one-shots end...
  EXPECT_EQ(audio->PlayingCount(), 2u);  // ...the hum and the menu music loop on
  r.swinger->StopSwinging();
  w.Frame();
  // Only the menu music is left, so the hum ended with the swaying.
  EXPECT_EQ(audio->PlayingCount(), 1u);

  Hit(true);
  // A headshot replaces the body's hit sound, while the death sound comes on top of it.
  EXPECT_EQ(Count(SoundEffects::kHitHead), 1);
  EXPECT_EQ(Count(SoundEffects::kHitBody), 0);
  EXPECT_EQ(Count(SoundEffects::kEnemyDeath), 1);
}

TEST_F(SoundFixture, ABodyHitTheRunnersDeathAndTheStingers) {
  MakeSounds();
  w.bus.Broadcast(ShootingStartedSignal(foe.enemy));
  Hit(false);
  EXPECT_EQ(Count(SoundEffects::kHitBody), 1);
  EXPECT_EQ(Count(SoundEffects::kEnemyDeath), 1);
  EXPECT_EQ(audio->MusicName(), SoundEffects::kMenuMusic);

  w.bus.Broadcast<TavrinDemo::Signals::Common::WinSignal>();
  EXPECT_EQ(Count(SoundEffects::kWin), 1);
  EXPECT_EQ(Last(SoundEffects::kWin)->group, engine::SoundGroup::Ui);  // heard on a stopped win screen
  EXPECT_TRUE(audio->MusicName().empty());

  // The death event is raised directly, so no bullet has to reach the runner.
  r.player->Died.Invoke(*r.player);
  EXPECT_EQ(Count(SoundEffects::kRunnerDeath), 1);
  w.bus.Broadcast<TavrinDemo::Signals::Common::LostSignal>();
  EXPECT_EQ(Count(SoundEffects::kLose), 1);
  w.bus.Broadcast(TavrinDemo::Signals::Common::EnterGameSignal());
  EXPECT_EQ(audio->MusicName(), SoundEffects::kMenuMusic);
}

TEST_F(SoundFixture, ABossClangsAtEveryHitAndWhooshesWhenItTeleports) {
  std::vector<BossTPPoint*> points;
  auto& p = w.CreateObject("Point", &w.level->transform());
  p.transform().SetPosition({5, 1.2f, 20});
  points.push_back(&p.AddComponent<BossTPPoint>());
  // The boss takes three hits and has a single teleport point, which gives the three hits below
  // three different outcomes.
  auto bossFoe = w.MakeEnemy<Boss>("Boss", {0, 1.2f, 12}, &w.GunTemplate({.name = "Boss gun"}), &w.level->transform(),
                                   [&](Boss& b) { b.SetBossData(3, "Big Bad", points); });
  MakeSounds();
  w.bus.Broadcast(ShootingStartedSignal(bossFoe.enemy));
  auto hit = [&] {
    // The bullet is made far away so that its own body touches nobody; only the contact passed by
    // hand counts.
    auto& b = w.Instantiate(w.BulletTemplate(), {50, 50, 50}, glm::quat(1, 0, 0, 0));
    b.GetComponent<Bullet>()->Init(r.player, 1);
    engine::Collision c;
    c.gameObject = &b;
    c.contacts.push_back({{}, {}, bossFoe.bodyCollider, nullptr, 0});
    w.InStep([&] { bossFoe.enemy->OnCollisionEnter(c); });
    // A second passes so that a teleport is over before the next hit.
    w.RunFor(1.0);
  };
  hit();  // to its one teleport point
  EXPECT_EQ(Count(SoundEffects::kBossHit), 1);
  EXPECT_EQ(Count(SoundEffects::kBossTeleport), 1);
  hit();  // no point left: it fights on where it stands
  EXPECT_EQ(Count(SoundEffects::kBossHit), 2);
  EXPECT_EQ(Count(SoundEffects::kBossTeleport), 1);
  hit();  // dead
  EXPECT_EQ(Count(SoundEffects::kBossHit), 3);
  EXPECT_EQ(Count(SoundEffects::kBossTeleport), 1);
  // The boss has a hit sound of its own, which stands in for the ordinary body hit.
  EXPECT_EQ(Count(SoundEffects::kHitBody), 0);
}

TEST_F(SoundFixture, APauseHoldsTheGamesSoundsWhileMusicAndClicksGoOn) {
  using namespace TavrinDemo::Signals::Common;
  // Declared before MakeSounds(), so both signals are known to the bus when the component starts.
  w.bus.DeclareSignalWithInterfaces<PauseSignal>();
  w.bus.DeclareSignalWithInterfaces<UnpauseSignal>();
  auto& sounds = MakeSounds();
  r.player->Gun()->Shoot();
  w.bus.Broadcast<PauseSignal>();
  sounds.PlayClick();
  audio->Render(1.0);
  EXPECT_EQ(audio->PlayingCount(), 2u);  // the held shot and the music; the click has played
  w.bus.Broadcast<UnpauseSignal>();
  audio->Render(1.0);
  // The released shot plays to its end within this second, which leaves the music.
  EXPECT_EQ(audio->PlayingCount(), 1u);
}

TEST_F(SoundFixture, ButtonsOfTheSceneClick) {
  auto& button = w.CreateObject("Play button").AddComponent<engine::Button>();
  MakeSounds();
  button.Click();
  EXPECT_EQ(Count(SoundEffects::kClick), 1);
}

// Buttons copied in later (the inventory's gun cells, the testers' level cells) click through
// their ClickSound, and one that has it clicks once, not twice.
TEST_F(SoundFixture, ButtonsMadeLaterClickThroughTheirClickSound) {
  // This button exists before the sound effects start and also carries a ClickSound, so it could
  // be heard by both ways; the count of 1 shows that only one of them sounds.
  auto& early = w.CreateObject("Early cell");
  auto& earlyButton = early.AddComponent<engine::Button>();
  early.AddComponent<ClickSound>();
  MakeSounds();
  earlyButton.Click();
  EXPECT_EQ(Count(SoundEffects::kClick), 1);
  auto& late = w.CreateObject("Gun cell");
  // Built inactive, so the ClickSound wakes when its button is already there.
  late.SetActive(false);
  auto& lateButton = late.AddComponent<engine::Button>();
  late.AddComponent<ClickSound>();
  late.SetActive(true);
  lateButton.Click();
  EXPECT_EQ(Count(SoundEffects::kClick), 2);
}

TEST_F(SoundFixture, EverySoundItPlaysIsShipped) {
  // Only names in kAllSounds are checked, so a new sound has to be added to that list to be
  // covered.
  for (const char* name : SoundEffects::kAllSounds) EXPECT_TRUE(audio->Clip(name)) << name;
}

// The switch is stored: a restart (a reopened store, a new audio service and scene) hears
// what the player chose, and a player who never chose hears the game.
TEST(SoundSwitch, TheMuteSettingSilencesEverythingAndSurvivesARestart) {
  // The folder is emptied first, so the first run finds no choice left by an earlier one.
  const fs::path dir = fs::path(SWAYSHOT_BINARY_DIR) / "scratch" / "feel" / "switch";
  fs::remove_all(dir);
  // Each call is one launch of the game. Everything is local to it, so the world goes first, then
  // the audio, and the store closes last, before the next call reopens the same file.
  auto run = [&](auto&& play) {
    engine::SqlitePreferenceStore store(dir / engine::SqlitePreferenceStore::kFileName);
    Tavrin::Services::Saves::PrefsSaveManager saves;
    saves.SetStore(store);
    auto audio = RecordingAudio();
    GameWorld w;
    auto& o = w.CreateObject("Sound effects");
    o.SetActive(false);
    auto& s = o.AddComponent<SoundEffects>();
    s.SetCollaborators(audio.get(), &w.bus, &saves, &store, nullptr);
    o.SetActive(true);
    w.Frame();
    play(s, *audio, store);
  };
  run([](SoundEffects& s, engine::Audio& audio, engine::PreferenceStore& store) {
    EXPECT_TRUE(s.SoundOn());  // never chosen
    // The default is on without being written, so a missing key means the player has not chosen.
    EXPECT_FALSE(store.HasKey(SoundEffects::kSoundOnKey));
    EXPECT_GT(Rms(audio.Render(0.5)), 0.01);  // the menu music
    s.SetSoundOn(false);
    EXPECT_TRUE(audio.Muted());
    s.PlayClick();
    // A muted sound is still recorded, with its flag set, so a record alone does not mean it was
    // heard.
    EXPECT_TRUE(audio.Records().back().muted);
    EXPECT_EQ(Rms(audio.Render(0.5)), 0.0);
  });
  run([](SoundEffects& s, engine::Audio& audio, engine::PreferenceStore&) {
    EXPECT_FALSE(s.SoundOn());
    EXPECT_TRUE(audio.Muted());
    EXPECT_EQ(Rms(audio.Render(0.5)), 0.0);
    // Switched back on for the third run, which shows that both values are kept.
    s.SetSoundOn(true);
  });
  run([](SoundEffects& s, engine::Audio& audio, engine::PreferenceStore&) {
    EXPECT_TRUE(s.SoundOn());
    EXPECT_FALSE(audio.Muted());
  });
}

}  // namespace

namespace {

// The installer binds SDL's device with every shipped sound, keeps a service already bound,
// and leaves the scene silent (with an error) when another world holds the one mixer.
TEST(SoundInstaller, BindsTheDeviceWithTheShippedSoundsOrKeepsTheOneBound) {
  // SDL reads the driver from the environment, so this has to come before the installer opens the
  // device. The dummy driver needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TestWorld w;
  auto& installer = w.CreateObject("Scene context").AddComponent<SoundInstaller>();
  {
    // The inner scope ends this container before the next block makes an audio service of its own,
    // as there is only one mixer to hold.
    engine::di::Container c;
    c.BeginInstall();
    installer.InstallBindings(c);
    c.FinishInstall();
    auto* audio = c.TryResolve<engine::Audio>();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->Mode(), engine::Audio::Output::Device);
    EXPECT_EQ(audio->DriverName(), "dummy");
    for (const char* name : SoundEffects::kAllSounds) EXPECT_TRUE(audio->Clip(name)) << name;
  }
  {
    engine::di::Container c;
    c.BeginInstall();
    auto recording = std::make_shared<engine::Audio>(engine::Audio::Output::Manual);
    // Bound before the installer runs, which must find it and leave it in place.
    c.BindInstance<engine::Audio, engine::Audio>(recording);
    installer.InstallBindings(c);
    c.FinishInstall();
    EXPECT_EQ(c.TryResolve<engine::Audio>(), recording.get());

    // This container has no audio bound while the recording one above still holds the mixer, so
    // the installer binds nothing and logs the error. The capture is made first to catch that
    // message.
    engine::di::Container other;
    other.BeginInstall();
    LogCapture log;
    installer.InstallBindings(other);
    other.FinishInstall();
    EXPECT_EQ(other.TryResolve<engine::Audio>(), nullptr);
    EXPECT_TRUE(log.Contains("this scene stays silent"));
  }
  // Later tests in the same process should not inherit the dummy driver.
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
