// Enemies: hits and their score, the headshot message, death and the dead layer, firing back,
// the level reset, jumpsuits and appearing zones.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Transform.h"
#include "game/enemies/EnemyAppearingZone.h"
#include "tests/game/support/GameFixture.h"

using namespace testing_support;

namespace {

// Tests enemies without physical bullets: Spawn makes one with a start gun, MakeBullet makes a
// bullet with a chosen shooter, and Hit passes a hand-built collision straight to the enemy's
// collision callback. Score signals, death signals and the enemy's own Died event all append to
// the shared events list, so a test can check their order as well as their number. Time-based
// behaviour is checked by running the world to just before and just after the expected moment.
class EnemyFixture : public ::testing::Test {
 protected:
  EnemyFixture() {
    w.MakeLevel();
    w.GiveLevelTheBus();
    pistol = &w.GunTemplate({});
    w.bus.Subscribe<AddScoreSignal>([this](const AddScoreSignal& s) { events.push_back("score " + std::to_string(s.Amount())); });
    w.bus.Subscribe<EnemyDiedSignal>([this](const EnemyDiedSignal&) { events.push_back("died signal"); });
  }

  // Subscribing to Died here means that a kill leaves three entries in events: the bus signal,
  // this event and the score.
  GameWorld::Foe Spawn(bool jumpsuit = false) {
    auto f = w.MakeEnemy<Enemy>("Enemy", {0, 1.2f, 10}, pistol, nullptr, {}, jumpsuit);
    f.enemy->Died.Subscribe([this](GunKeeper&) { events.push_back("died event"); });
    w.Frame();  // the first frame equips the start gun
    return f;
  }

  // A bullet fired by `releaser` (none: a stray one).
  Bullet& MakeBullet(GunKeeper* releaser, std::int32_t damage = 1) {
    // The bullet waits far away from the enemy, so that physics adds no contact of its own and the
    // hit comes from the collision built by Contact.
    auto& b = w.Instantiate(w.BulletTemplate(), {50, 50, 50}, glm::quat(1, 0, 0, 0));
    auto* bullet = b.GetComponent<Bullet>();
    bullet->Init(releaser, damage);
    return *bullet;
  }

  // Keeps the order of the colliders, which matters because the first contact decides whether the
  // hit is a headshot.
  static engine::Collision Contact(Bullet& bullet, std::vector<engine::Collider*> onEnemy) {
    engine::Collision c;
    c.gameObject = &bullet.gameObject();
    for (auto* collider : onEnemy) c.contacts.push_back({{}, {}, collider, nullptr, 0});
    return c;
  }

  void Hit(const GameWorld::Foe& f, Bullet& bullet, std::vector<engine::Collider*> onEnemy) {
    w.InStep([&] { f.enemy->OnCollisionEnter(Contact(bullet, std::move(onEnemy))); });
  }

  GameWorld w;
  Gun* pistol = nullptr;
  std::vector<std::string> events;
};

TEST(EnemyScore, DoublesForTheHeadAndGrowsWithTheLevelsPlaceInTheList) {
  struct Case {
    bool headshot;
    std::int32_t index;
    std::int32_t amount;
  };
  // The amount is the index plus one, doubled for the head: index 2 gives 3 * 2 = 6 and index 4
  // gives 5 * 2 = 10. Index -1, a level that is not in the list, gives 0 either way.
  for (const Case c :
       {Case{false, 0, 1}, Case{true, 0, 2}, Case{true, 2, 6}, Case{true, 4, 10}, Case{false, -1, 0}, Case{true, -1, 0}})
    EXPECT_EQ(Enemy::ScoreFor(c.headshot, c.index), c.amount) << c.headshot << " at " << c.index;
}

TEST_F(EnemyFixture, ABodyHitKillsOnceAndScoresAfterTheDeathIsAnnounced) {
  auto f = Spawn();
  std::vector<bool> hits;
  f.enemy->Hitted.Subscribe([&](bool headshot) { hits.push_back(headshot); });
  Hit(f, MakeBullet(nullptr), {f.bodyCollider});
  EXPECT_TRUE(f.enemy->Dead());
  EXPECT_EQ(events, (std::vector<std::string>{"died signal", "died event", "score 1"}));
  EXPECT_EQ(hits, std::vector<bool>{false});

  // A second pellet of the same shot after the kill.
  Hit(f, MakeBullet(nullptr), {f.head});
  // The second hit is on the head, so if a dead enemy still took hits it would add both a headshot
  // and another score here.
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(hits.size(), 1u);
}

TEST_F(EnemyFixture, OnlyTheFirstContactPointDecidesAHeadshot) {
  auto f = Spawn();
  std::vector<bool> hits;
  f.enemy->Hitted.Subscribe([&](bool headshot) { hits.push_back(headshot); });
  Hit(f, MakeBullet(nullptr), {f.bodyCollider, f.head});
  ASSERT_EQ(hits, std::vector<bool>{false});

  // The reset brings the enemy back to life; without it the second hit would be ignored as a hit
  // on a dead enemy.
  f.enemy->ResetOnLevelStart();
  Hit(f, MakeBullet(nullptr), {f.head, f.bodyCollider});
  EXPECT_EQ(hits, (std::vector<bool>{false, true}));
  EXPECT_EQ(events.back(), "score 2");
  EXPECT_EQ(f.enemy->LastScore(), 2);
}

TEST_F(EnemyFixture, AHeadshotShowsAMessageAboveTheHeadThatNeverOutlivesOneSecond) {
  auto& message = w.HeadshotMessageTemplate(5);
  auto f = w.MakeEnemy<Enemy>("Enemy", {0, 1.2f, 10}, pistol, nullptr, [&](Enemy& e) { e.SetHeadshotMessageSampler(&message); });
  w.Frame();
  Hit(f, MakeBullet(nullptr), {f.head});
  engine::GameObject* shown = w.Find("Headshot message");
  ASSERT_NE(shown, nullptr);
  // Head at y 1.75 plus its bounds' height 0.3, risen by one step at 5 units a second.
  EXPECT_NEAR(shown->transform().Position().y, 1.75f + 0.3f + 0.1f, 0.11f);
  EXPECT_NEAR(shown->transform().Position().x, 0, 1e-4);
  // The checks at 0.9 and 1.05 seconds bracket the one-second lifetime.
  w.RunFor(0.9);
  EXPECT_NE(w.Find("Headshot message"), nullptr);
  w.RunFor(0.15);
  EXPECT_EQ(w.Find("Headshot message"), nullptr);
}

TEST_F(EnemyFixture, ItsOwnBulletNeverKillsIt) {
  auto f = Spawn();
  LogCapture log;
  // The bullet names the enemy itself as its shooter, and a head contact shows that even a
  // would-be headshot is refused.
  Hit(f, MakeBullet(f.enemy), {f.head});
  EXPECT_FALSE(f.enemy->Dead());
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(log.Contains("Enemy's self-shot prevented"));
}

TEST_F(EnemyFixture, ItsCollidersMoveToTheDeadLayerHalfARealSecondAfterDeathUnlessTheLevelIsReset) {
  auto f = Spawn();
  Hit(f, MakeBullet(nullptr), {f.bodyCollider});
  w.time().SetTimeScale(0.5f);  // real time: a slowdown does not lengthen the wait
  // The checks fall at 0.44 and 0.54 real seconds, either side of the half second. At half speed
  // only 0.27 scaled seconds have passed by the second one, so a wait in scaled time would fail
  // it.
  w.RunFor(0.44);
  EXPECT_EQ(f.root->Layer(), Enemy::kEnemyLayer);
  w.RunFor(0.1);
  EXPECT_EQ(f.root->Layer(), Enemy::kEnemyDeadLayer);
  EXPECT_EQ(f.head->gameObject().Layer(), Enemy::kEnemyDeadLayer);

  f.enemy->ResetOnLevelStart();
  EXPECT_EQ(f.root->Layer(), Enemy::kEnemyLayer);
  Hit(f, MakeBullet(nullptr), {f.bodyCollider});
  // The reset comes 0.2 seconds into the wait and the check 0.6 seconds later, well past the half
  // second. A wait that outlived the reset would put a living enemy on the dead layer.
  w.RunFor(0.2);
  f.enemy->ResetOnLevelStart();
  w.RunFor(0.6);
  EXPECT_FALSE(f.enemy->Dead());
  EXPECT_EQ(f.root->Layer(), Enemy::kEnemyLayer);
  EXPECT_EQ(f.head->gameObject().Layer(), Enemy::kEnemyLayer);
}

TEST_F(EnemyFixture, FiresBackAfterTheResponseTimeUnlessTheLevelIsResetMeanwhile) {
  auto f = Spawn();
  int shots = 0;
  f.enemy->Shooted.Subscribe([&] { ++shots; });
  f.enemy->KillPlayer();
  // No shot by 0.32 seconds and exactly one by 0.38 pins the response time between the two.
  w.RunFor(0.32);
  EXPECT_EQ(shots, 0);
  w.RunFor(0.06);
  EXPECT_EQ(shots, 1);

  f.enemy->KillPlayer();
  // The reset arrives before the response time is up, and the count must stay at 1 long after the
  // shot would have been due.
  w.RunFor(0.2);
  f.enemy->ResetOnLevelStart();
  w.RunFor(0.5);
  EXPECT_EQ(shots, 1);
}

TEST_F(EnemyFixture, TheResetRestoresTheStartPoseAndAFreshStartGun) {
  auto f = Spawn();
  Gun* first = f.enemy->Gun();
  ASSERT_NE(first, nullptr);
  Hit(f, MakeBullet(nullptr), {f.bodyCollider});
  w.Frame();  // the death released the aim and cleared the rig
  // Moves and turns the enemy away from its start pose, so that the reset has something to
  // restore.
  f.root->transform().SetPositionAndRotation({4, 0, 3}, engine::QuatFromEuler({0, 90, 0}));
  f.enemy->ResetOnLevelStart();
  w.Frame();
  EXPECT_FALSE(f.enemy->Dead());
  EXPECT_NEAR(glm::distance(f.root->transform().Position(), glm::vec3(0, 1.2f, 10)), 0, 1e-4);
  EXPECT_NEAR(glm::dot(f.root->transform().Forward(), glm::vec3(0, 0, 1)), 1, 1e-4);
  EXPECT_NE(f.enemy->Gun(), nullptr);
  EXPECT_NE(f.enemy->Gun(), first);
  EXPECT_EQ(f.enemy->Rigger(), f.handgun.rigger);
  EXPECT_EQ(f.body->Constraints(), engine::RigidbodyConstraints::None);
}

TEST_F(EnemyFixture, InAJumpsuitItHangsUntilItDiesAndHangsAgainAfterAReset) {
  auto f = Spawn(true);
  EXPECT_FALSE(f.body->UseGravity());
  EXPECT_TRUE(f.suit->Opened());
  Hit(f, MakeBullet(nullptr), {f.bodyCollider});
  // Death gives gravity back, so the body drops; the reset must take it away again.
  EXPECT_TRUE(f.body->UseGravity());
  f.enemy->ResetOnLevelStart();
  EXPECT_FALSE(f.body->UseGravity());
  EXPECT_TRUE(f.suit->Opened());
}

TEST_F(EnemyFixture, AnAppearingZoneRevealsItsEnemyOncePerRunAndHidesItAgainOnReset) {
  auto f = Spawn();
  auto& zoneObject = w.CreateObject("Appearing zone", &w.level->transform());
  auto& trigger = zoneObject.AddComponent<engine::BoxCollider>();
  trigger.SetIsTrigger(true);
  auto& zone = zoneObject.AddComponent<EnemyAppearingZone>();
  zone.SetTarget(f.enemy);
  w.Frame();
  // Taking a target hides it by the first frame, before the runner has reached the zone.
  EXPECT_FALSE(f.root->ActiveSelf());

  zone.Init();
  EXPECT_TRUE(f.root->ActiveSelf());
  // With its trigger off the zone cannot fire twice in one run; the reset below arms it again.
  EXPECT_FALSE(trigger.Enabled());

  zone.ResetOnLevelStart();
  EXPECT_FALSE(f.root->ActiveSelf());
  EXPECT_TRUE(trigger.Enabled());
}

TEST_F(EnemyFixture, AnAppearingZoneThatKeepsItsEnemyShownOnlyReArmsAndABossAnnouncesItsFight) {
  auto f = w.MakeEnemy<Boss>("Boss", {0, 1.2f, 10}, pistol);
  std::vector<Boss*> fights;
  w.bus.Subscribe<BossFightStartedSignal>([&](const BossFightStartedSignal& s) { fights.push_back(s.Boss()); });
  auto& zoneObject = w.CreateObject("Appearing zone", &w.level->transform());
  zoneObject.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
  auto& zone = zoneObject.AddComponent<EnemyAppearingZone>();
  // The false keeps the target visible from the start, so Init has no one to reveal but still
  // announces the boss fight.
  zone.SetTarget(f.enemy, false);
  w.Frame();
  EXPECT_TRUE(f.root->ActiveSelf());
  zone.Init();
  EXPECT_EQ(fights, std::vector<Boss*>{&f.As<Boss>()});
  zone.ResetOnLevelStart();
  EXPECT_TRUE(f.root->ActiveSelf());
}

TEST_F(EnemyFixture, AnAppearingZoneWithoutATargetSaysSo) {
  auto& zoneObject = w.CreateObject("Empty zone");
  auto& zone = zoneObject.AddComponent<EnemyAppearingZone>();
  LogCapture log;
  // Init must get by without a target, and the message starts with the object's name so that the
  // zone can be found in the scene.
  zone.Init();
  EXPECT_TRUE(log.Contains("Empty zone: an enemy appearing zone needs a target enemy"));
}

}  // namespace
