// The hit feedback seen through its effects' pools, the fighters' bones and the camera: each
// effect spawned by its event and gone after its time, nothing at all with the testers'
// switch off (and the switch kept), the fall taking the hit's direction, a level unloaded
// in the middle of it all, and steady frames that allocate nothing more for it.

#include "game/feel/HitFeedback.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/animation/Animator.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/camera/CameraBrain.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "framework/saves/PrefsSaveManager.h"
#include "game/feel/FeelEffect.h"
#include "game/feel/FeelRegistration.h"
#include "signals/CommonSignals.h"
#include "tests/game/feel/AllocationCount.h"
#include "tests/game/support/GameFixture.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class FeelFixture : public ::testing::Test {
 protected:
  FeelFixture() {
    RegisterFeelTypes();
    engine::RegisterRenderComponents();
    engine::RegisterUiComponents();
    engine::RegisterCameraComponents();
    engine::InstallUi(w);
    db = &w.AddSystem<engine::AssetDatabase>(w);
    w.bus.DeclareSignalWithInterfaces<LevelStartSignal>();
    w.bus.DeclareSignalWithInterfaces<LevelRestartedSignal>();
    w.MakeLevel();
    w.GiveLevelTheBus();
    r = w.MakeRunner();
    r.switcher->SwitchGun(w.GunTemplate({}));
    foe = w.MakeEnemy<Enemy>("Enemy", {0, 1.2f, 10}, &w.GunTemplate({.name = "Enemy pistol"}), &w.level->transform());
    GiveBones(*foe.root, -1.2f);
    GiveBones(*r.root, 0);

    // A fixed virtual camera the brain keeps live.
    auto& vcam = w.CreateObject("Virtual camera");
    vcam.transform().SetPosition(kEye);
    auto& live = vcam.AddComponent<engine::VirtualCamera>();
    auto& eye = w.CreateObject("Main Camera");
    eye.AddComponent<engine::Camera>();
    brain = &eye.AddComponent<engine::CameraBrain>();
    brain->SetInstructions({{"", &live}});
  }

  // The bones a fall moves: hips over the feet, a head and two arms.
  void GiveBones(engine::GameObject& root, float feet) {
    auto& figure = w.CreateObject("Figure", &root.transform());
    figure.transform().SetLocalPosition({0, feet, 0});
    auto& hips = w.CreateObject("Hips", &figure.transform());
    hips.transform().SetLocalPosition({0, 1, 0});
    w.CreateObject("Head", &hips.transform()).transform().SetLocalPosition({0, 0.7f, 0});
    w.CreateObject("LeftUpperArm", &hips.transform()).transform().SetLocalPosition({-0.2f, 0.45f, 0});
    w.CreateObject("RightUpperArm", &hips.transform()).transform().SetLocalPosition({0.2f, 0.45f, 0});
  }

  HitFeedback& MakeFeedback(engine::PreferenceStore* store = nullptr, Tavrin::Services::Saves::ISaveManager* saves = nullptr) {
    auto& holder = w.CreateObject("Feel");
    holder.SetActive(false);
    engine::GameObject& o = w.Instantiate(db->LoadTemplate("prefabs/feel/hit_feedback.json"), holder.transform());
    auto& feel = *o.GetComponent<HitFeedback>();
    feel.SetCollaborators(&w.bus, saves, store, nullptr);
    holder.SetActive(true);
    w.Frame();
    w.bus.Broadcast(ShootingStartedSignal(foe.enemy));
    return feel;
  }

  // How many copies of the effect of that name play.
  int Playing(const std::string& name) const {
    int n = 0;
    for (engine::GameObject* root : w.RootObjects())
      for (FeelEffect* e : root->GetComponentsInChildren<FeelEffect>(true)) n += e->Playing() && e->gameObject().Name() == name;
    return n;
  }
  int Copies() const {
    int n = 0;
    for (engine::GameObject* root : w.RootObjects()) n += int(root->GetComponentsInChildren<FeelEffect>(true).size());
    return n;
  }

  // A bullet of `shooter` that strikes `target` (its head or body) flying along `direction`:
  // both sides' contact calls in one physics step.
  // The two contact calls come in either order.
  void Strike(GameWorld::Foe& target, bool head, glm::vec3 direction, GunKeeper* shooter, bool bulletFirst = true) {
    // Made far away, so that its own body pushes nobody.
    auto& b = w.Instantiate(w.BulletTemplate(), {50, 50, 50}, engine::LookRotation(direction));
    Bullet& bullet = *b.GetComponent<Bullet>();
    bullet.Init(shooter, 1);
    engine::Collision onBullet;
    onBullet.gameObject = target.root;
    onBullet.contacts.push_back({target.root->transform().Position(), -direction, nullptr, nullptr, 0});
    engine::Collision onTarget;
    onTarget.gameObject = &b;
    onTarget.contacts.push_back({{}, {}, head ? static_cast<engine::Collider*>(target.head) : target.bodyCollider, nullptr, 0});
    if (Gun* gun = shooter ? shooter->Gun() : nullptr) gun->Shooted.Invoke(bullet);  // as its gun releases it
    w.InStep([&] {
      if (bulletFirst) bullet.Collided.Invoke(bullet, onBullet);
      target.enemy->OnCollisionEnter(onTarget);
      if (!bulletFirst) bullet.Collided.Invoke(bullet, onBullet);
    });
  }
  // The runner fires away from the enemy, into nothing.
  void Shoot() {
    r.root->transform().SetRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    r.player->Gun()->Shoot();
  }
  // The enemy's bullet strikes the runner from the front.
  void KillRunner(Enemy& shooter) {
    auto& b = w.Instantiate(w.BulletTemplate(), {50, 50, 50}, engine::LookRotation({0, 0, -1}));
    Bullet& bullet = *b.GetComponent<Bullet>();
    bullet.Init(&shooter, 1);
    shooter.Gun()->Shooted.Invoke(bullet);
    engine::Collision onBullet;
    onBullet.gameObject = r.root;
    engine::Collision onRunner;
    onRunner.gameObject = &b;
    w.InStep([&] {
      bullet.Collided.Invoke(bullet, onBullet);
      r.player->OnCollisionEnter(onRunner);
    });
  }
  GameWorld::Foe AnotherEnemy(glm::vec3 at) {
    GameWorld::Foe f = w.MakeEnemy<Enemy>("Another enemy", at, &w.GunTemplate({.name = "Enemy pistol"}), &w.level->transform());
    GiveBones(*f.root, -1.2f);
    w.Frame();
    w.bus.Broadcast(ShootingStartedSignal(f.enemy));
    return f;
  }

  glm::vec3 HeadOf(const engine::GameObject& root) const { return Named(root, "Head")->transform().Position(); }
  static const engine::GameObject* Named(const engine::GameObject& root, const std::string& name) {
    if (root.Name() == name) return &root;
    for (const engine::Transform* c : root.transform().Children())
      if (const engine::GameObject* g = Named(c->gameObject(), name)) return g;
    return nullptr;
  }

  static constexpr glm::vec3 kEye{0, 3, -6};
  GameWorld w;
  engine::AssetDatabase* db = nullptr;
  GameWorld::Runner r;
  GameWorld::Foe foe;
  engine::CameraBrain* brain = nullptr;
};

TEST_F(FeelFixture, EachEffectPlaysOnItsEventFromItsPoolAndEndsAfterItsTime) {
  HitFeedback& feel = MakeFeedback();
  const int copies = Copies();
  EXPECT_EQ(copies, 4 * 6);  // four effects, six copies each, made once
  EXPECT_EQ(feel.PlayingEffects(), 0);

  Shoot();
  EXPECT_EQ(Playing("Muzzle flash"), 1);
  EXPECT_EQ(Playing("Tracer"), 1);
  w.RunFor(0.15);
  EXPECT_EQ(Playing("Muzzle flash"), 0);
  EXPECT_EQ(Playing("Tracer"), 1);  // it trails its bullet a little longer

  Strike(foe, true, {0, 0, 1}, r.player);
  EXPECT_EQ(Playing("Sparks"), 1);
  EXPECT_EQ(Playing("Headshot flash"), 1);
  EXPECT_TRUE(feel.Shaking());
  w.Frame();
  const glm::vec3 shaken = brain->transform().Position();
  EXPECT_GT(glm::distance(shaken, kEye), 1e-3f);
  EXPECT_LT(glm::distance(shaken, kEye), 0.2f);

  w.RunFor(0.6);
  EXPECT_EQ(feel.PlayingEffects(), 0);
  EXPECT_FALSE(feel.Shaking());
  EXPECT_EQ(brain->transform().Position(), kEye);  // the shake leaves the camera where the brain put it
  EXPECT_EQ(Copies(), copies);

  // A body hit sparks without a headshot's flash or shake.
  GameWorld::Foe other = AnotherEnemy({3, 1.2f, 10});
  Strike(other, false, {0, 0, 1}, r.player);
  EXPECT_EQ(Playing("Sparks"), 1);
  EXPECT_EQ(Playing("Headshot flash"), 0);
  EXPECT_FALSE(feel.Shaking());
}

TEST_F(FeelFixture, TheDuelsSlowMotionTintsThePictureAndAHeadshotMore) {
  HitFeedback& feel = MakeFeedback();
  EXPECT_EQ(feel.TintAmount(), 0);
  w.slowMotion->StopMotion(0.2f);
  w.RunFor(0.4);
  const float still = feel.TintAmount();
  EXPECT_FLOAT_EQ(still, 1);
  w.time().SetTimeScale(0.5f);
  w.Frame();
  EXPECT_GT(feel.TintAmount(), still);
  w.time().SetTimeScale(0);  // a pause is no slow motion
  w.Frame();
  EXPECT_FLOAT_EQ(feel.TintAmount(), still);
  w.time().SetTimeScale(1);
  w.slowMotion->StartMotion(0.2f);
  w.RunFor(0.4);
  EXPECT_EQ(feel.TintAmount(), 0);
}

TEST_F(FeelFixture, TheFallTakesTheHitsDirectionAndLeavesTheCollidersWhereTheyWere) {
  struct Case {
    const char* name;
    glm::vec3 direction;
    bool head, bulletFirst;
  };
  const Case cases[] = {{"from behind the runner", {0, 0, 1}, false, true},
                        {"from the left, the body's contact first", {1, 0, 0}, false, false},
                        {"a headshot from the right, the head's contact first", {-1, 0, 0}, true, false}};
  HitFeedback& feel = MakeFeedback();
  float bodyPush = 0, headPush = 0;
  float x = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameWorld::Foe f = AnotherEnemy({x += 4, 1.2f, 10});
    const glm::vec3 root = f.root->transform().Position(), head = HeadOf(*f.root), headCollider = f.head->transform().Position();
    const glm::vec3 hips = Named(*f.root, "Hips")->transform().Position();
    Strike(f, c.head, c.direction, r.player, c.bulletFirst);
    EXPECT_TRUE(feel.Falling(*f.enemy));
    EXPECT_FALSE(f.animator->Enabled());  // the fall alone poses the body
    w.RunFor(1.0);
    const glm::vec3 moved = HeadOf(*f.root) - head;
    const glm::vec3 flat{moved.x, 0, moved.z};
    EXPECT_GT(glm::length(flat), 1.0f);
    EXPECT_GT(glm::dot(glm::normalize(flat), c.direction), 0.95f);
    EXPECT_LT(HeadOf(*f.root).y, 0.5f);  // down on the ground (the feet stand at 0)
    const glm::vec3 hipsMoved = Named(*f.root, "Hips")->transform().Position() - hips;
    (c.head ? headPush : bodyPush) = glm::dot(hipsMoved, c.direction);
    EXPECT_EQ(f.root->transform().Position(), root);
    EXPECT_EQ(f.head->transform().Position(), headCollider);
  }
  EXPECT_GT(headPush, bodyPush);  // the harder hit throws the body farther

  // The runner falls the way the enemy's bullet flew, and a new run stands everyone up.
  const glm::vec3 runnerHead = HeadOf(*r.root);
  KillRunner(*foe.enemy);
  w.RunFor(1.0);
  EXPECT_LT((HeadOf(*r.root) - runnerHead).z, -1.0f);
  w.bus.Broadcast<LevelRestartedSignal>();
  EXPECT_EQ(HeadOf(*r.root), runnerHead);
  EXPECT_TRUE(r.animator->Enabled());
  EXPECT_FALSE(feel.Falling(*r.player));
}

TEST_F(FeelFixture, SwitchedOffNothingIsSpawnedOrRunAndTheChoiceIsKept) {
  const fs::path dir = fs::path(SWAYSHOT_BINARY_DIR) / "scratch" / "feel" / "effects-switch";
  fs::remove_all(dir);
  engine::SqlitePreferenceStore store(dir / engine::SqlitePreferenceStore::kFileName);
  Tavrin::Services::Saves::PrefsSaveManager saves;
  saves.SetStore(store);
  HitFeedback& first = MakeFeedback(&store, &saves);
  EXPECT_TRUE(first.EffectsOn());  // never chosen: on
  Shoot();
  Strike(foe, true, {0, 0, 1}, r.player);
  ASSERT_GT(first.PlayingEffects(), 0);
  first.SetEffectsOn(false);  // what plays ends, the fallen stand up
  EXPECT_EQ(first.PlayingEffects(), 0);
  EXPECT_FALSE(first.Falling(*foe.enemy));
  EXPECT_FALSE(first.Shaking());
  EXPECT_TRUE(foe.animator->Enabled());
  w.Frame();
  EXPECT_EQ(brain->transform().Position(), kEye);
  w.Destroy(first.gameObject().transform().Parent()->gameObject());
  w.Frame();
  ASSERT_EQ(Copies(), 0);

  // The next run reads the switch: no copies are made and nothing plays or moves.
  HitFeedback& feel = MakeFeedback(&store, &saves);
  EXPECT_FALSE(feel.EffectsOn());
  GameWorld::Foe f = AnotherEnemy({-4, 1.2f, 10});
  const glm::vec3 head = HeadOf(*f.root);
  Shoot();
  Strike(f, true, {0, 0, 1}, r.player);
  KillRunner(*foe.enemy);
  w.slowMotion->StopMotion(0.2f);
  w.RunFor(1.0);
  EXPECT_EQ(Copies(), 0);
  EXPECT_FALSE(feel.Falling(*f.enemy));
  EXPECT_FALSE(feel.Falling(*r.player));
  EXPECT_EQ(HeadOf(*f.root), head);
  EXPECT_FALSE(feel.Shaking());
  EXPECT_EQ(feel.TintAmount(), 0);

  feel.SetEffectsOn(true);
  EXPECT_EQ(Copies(), 4 * 6);
  Shoot();
  EXPECT_EQ(Playing("Muzzle flash"), 1);
}

// Run under the sanitizers: whatever an effect holds may go with the level or the bullet.
TEST_F(FeelFixture, ALevelUnloadedInTheMiddleOfItAllEndsCleanly) {
  HitFeedback& feel = MakeFeedback();
  Shoot();
  Strike(foe, true, {0, 0, 1}, r.player);
  w.Frame();
  ASSERT_TRUE(feel.Falling(*foe.enemy));
  w.Destroy(w.level->gameObject());
  w.RunFor(1.0);
  EXPECT_EQ(feel.PlayingEffects(), 0);
  EXPECT_FALSE(feel.Shaking());

  // And the feedback itself going while its tracer follows a bullet and the runner falls.
  GameWorld::Foe street = w.MakeEnemy<Enemy>("Street enemy", {-4, 1.2f, 10}, &w.GunTemplate({.name = "Enemy pistol"}));
  w.Frame();
  w.bus.Broadcast(ShootingStartedSignal(street.enemy));
  Shoot();
  KillRunner(*street.enemy);
  w.Frame();
  ASSERT_TRUE(feel.Falling(*r.player));
  w.Destroy(feel.gameObject());
  w.RunFor(0.5);
  EXPECT_EQ(Copies(), 0);
}

TEST_F(FeelFixture, SteadyFramesAllocateNothingMoreForTheEffects) {
  if (!feel_test::kCounts) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  auto allocationsOfFiveFrames = [&](bool on) {
    HitFeedback& feel = MakeFeedback();
    feel.SetEffectsOn(on);
    GameWorld::Foe f = AnotherEnemy({-4, 1.2f, 10});
    Shoot();
    Strike(f, true, {0, 0, 1}, r.player);
    w.Frame();
    EXPECT_EQ(feel.PlayingEffects() > 0, on);
    feel_test::allocations = 0;
    feel_test::counting = true;
    for (int i = 0; i < 5; ++i) w.Frame();
    feel_test::counting = false;
    EXPECT_EQ(feel.PlayingEffects() > 0, on);  // still playing: these were steady frames of it
    w.Destroy(feel.gameObject().transform().Parent()->gameObject());
    w.RunFor(1.0);
    return feel_test::allocations.load();
  };
  const long off = allocationsOfFiveFrames(false);
  const long on = allocationsOfFiveFrames(true);
  EXPECT_LE(on, off);
}

}  // namespace
