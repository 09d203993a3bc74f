// The boss: hit points, teleports between its points, the bar that follows it, and its reset.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/enemies/BossBar.h"
#include "tests/game/support/GameFixture.h"

using namespace testing_support;

namespace {

// A boss with 3 hit points and two teleport points, hit by hand-made contacts instead of flying
// bullets, so each test decides the bullet, the body part and the moment.
class BossFixture : public ::testing::Test {
 protected:
  BossFixture() {
    w.MakeLevel();
    w.GiveLevelTheBus();
    pistol = &w.GunTemplate({});
    for (int i = 0; i < 2; ++i) {
      auto& p = w.CreateObject("Point " + std::to_string(i), &w.level->transform());
      // The points are at x = 5 and x = 10 and z = 20, clearly apart from the boss's start at (0,
      // 1.2, 10), so a position tells which move has happened.
      p.transform().SetPosition({5.0f * static_cast<float>(i + 1), 1.2f, 20});
      points.push_back(&p.AddComponent<BossTPPoint>());
    }
    // The data is given through the setup callback, so the points must already exist at this time.
    f = w.MakeEnemy<Boss>("Boss", {0, 1.2f, 10}, pistol, &w.level->transform(),
                          [this](Boss& b) { b.SetBossData(3, "Big Bad", points); });
    boss = &f.As<Boss>();
    w.bus.Subscribe<AddScoreSignal>([this](const AddScoreSignal& s) { scores.push_back(s.Amount()); });
    w.Frame();
  }

  // The bullet is placed far from everything, so it touches nothing on its own; its damage arrives
  // through Hit alone.
  Bullet& MakeBullet(std::int32_t damage = 1) {
    auto& b = w.Instantiate(w.BulletTemplate(), {50, 50, 50}, glm::quat(1, 0, 0, 0));
    auto* bullet = b.GetComponent<Bullet>();
    bullet->Init(nullptr, damage);
    return *bullet;
  }
  // The collider in the contact decides between a head and a body hit. The handler is called
  // inside a physics step, as a real contact would be.
  void Hit(Bullet& bullet, bool head) {
    engine::Collision c;
    c.gameObject = &bullet.gameObject();
    c.contacts.push_back({{}, {}, head ? static_cast<engine::Collider*>(f.head) : f.bodyCollider, nullptr, 0});
    w.InStep([&] { boss->OnCollisionEnter(c); });
  }
  glm::vec3 Position() const { return f.root->transform().Position(); }

  GameWorld w;
  Gun* pistol = nullptr;
  std::vector<BossTPPoint*> points;
  GameWorld::Foe f;
  Boss* boss = nullptr;
  std::vector<std::int32_t> scores;
};

TEST_F(BossFixture, AHeadshotTakesTwoAndABodyHitOneThenItDies) {
  EXPECT_EQ(boss->CurrentHP(), 3);
  EXPECT_EQ(boss->MaxHP(), 3);
  Hit(MakeBullet(), true);
  // The head costs twice the bullet's damage: 3 - 2 = 1, and the body hit below takes the last
  // point.
  EXPECT_EQ(boss->CurrentHP(), 1);
  EXPECT_FALSE(boss->Dead());
  EXPECT_TRUE(boss->Moving());
  // Lets the teleport of the first hit end, so the next hit finds a boss that is standing still.
  w.RunFor(0.6);
  Hit(MakeBullet(), false);
  EXPECT_TRUE(boss->Dead());
  EXPECT_TRUE(f.animator->GetBool(Boss::kDeadBool));
  EXPECT_EQ(scores, (std::vector<std::int32_t>{2, 1}));  // every valid hit scores
}

TEST_F(BossFixture, EachOfTheFirstTwoBodyHitsTeleportsItToItsNextPointHalfASecondLater) {
  Hit(MakeBullet(), false);
  // The index moves on at the hit, before the boss itself does.
  EXPECT_EQ(boss->TPIndex(), 1);
  // Just short of the half second the boss must still be at its start; 0.1 s later, at 0.54 s, it
  // must have arrived.
  w.RunFor(0.44);
  EXPECT_NEAR(glm::distance(Position(), glm::vec3(0, 1.2f, 10)), 0, 1e-4);
  w.RunFor(0.1);
  EXPECT_NEAR(glm::distance(Position(), points[0]->transform().Position()), 0, 1e-4);
  EXPECT_TRUE(points[0]->Passed());
  EXPECT_FALSE(boss->Moving());
  EXPECT_EQ(f.body->Constraints(), engine::RigidbodyConstraints::None);

  Hit(MakeBullet(), false);
  w.RunFor(0.6);
  EXPECT_NEAR(glm::distance(Position(), points[1]->transform().Position()), 0, 1e-4);
  // The third body hit takes the last of the 3 points, so it kills and starts no further move.
  Hit(MakeBullet(), false);
  EXPECT_TRUE(boss->Dead());
}

TEST_F(BossFixture, ASecondHitDuringAMoveDeductsButStartsNoSecondMove) {
  Hit(MakeBullet(), false);
  // 0.2 s is well within the half second of the move, so the next hit lands before the teleport.
  w.RunFor(0.2);
  Hit(MakeBullet(), false);
  EXPECT_EQ(boss->CurrentHP(), 1);
  EXPECT_EQ(boss->TPIndex(), 1);
  w.RunFor(0.6);
  EXPECT_NEAR(glm::distance(Position(), points[0]->transform().Position()), 0, 1e-4);
  // The second point stays unused: the hit during the move cost a point of health but was not
  // followed by a move later.
  EXPECT_FALSE(points[1]->Passed());
}

TEST_F(BossFixture, ALethalHitDuringAMoveCancelsTheTeleport) {
  Hit(MakeBullet(), false);
  w.RunFor(0.2);
  // The body hit left 2 points and the headshot takes both, while the teleport is still pending.
  Hit(MakeBullet(), true);
  EXPECT_TRUE(boss->Dead());
  w.RunFor(0.6);
  // The wait is longer than the move would have needed, so the old position proves that it was
  // cancelled and not just late.
  EXPECT_NEAR(glm::distance(Position(), glm::vec3(0, 1.2f, 10)), 0, 1e-4);
  EXPECT_FALSE(points[0]->Passed());
}

// The boss remembers the bullets that have hurt it. The second contact is a headshot worth 2, yet
// the health stays at 3 - 1 = 2; the hit animation and the score still react to both contacts.
TEST_F(BossFixture, OneBulletDealsItsDamageOnceHoweverOftenItTouches) {
  Bullet& bullet = MakeBullet();
  Hit(bullet, false);
  Hit(bullet, true);
  EXPECT_EQ(boss->CurrentHP(), 2);
  EXPECT_EQ(f.animator->TriggerCount(Boss::kHitTrigger), 2);
  EXPECT_FLOAT_EQ(f.animator->GetLayerWeight(Boss::kHitLayer), 1);
  EXPECT_EQ(scores, (std::vector<std::int32_t>{1, 2}));  // each contact still scores
}

TEST_F(BossFixture, AHeavyBulletKillsAtOnce) {
  Hit(MakeBullet(5), false);
  // The value is not stopped at 0: 3 - 5 = -2. Code that displays the health has to expect
  // negative numbers.
  EXPECT_EQ(boss->CurrentHP(), -2);
  EXPECT_TRUE(boss->Dead());
  EXPECT_FALSE(boss->Moving());
}

TEST_F(BossFixture, PastItsLastPointASurvivedHitLeavesItWhereItStands) {
  boss->SetBossData(10, "Big Bad", points);
  // The new maximum reaches the current health through this reset; without it the boss would fight
  // on with its old 3 points.
  boss->ResetOnLevelStart();
  for (int i = 0; i < 2; ++i) {
    Hit(MakeBullet(), false);
    w.RunFor(0.6);
  }
  const glm::vec3 last = Position();
  // Capturing starts here, so the message must come from the hit past the last point.
  LogCapture log;
  Hit(MakeBullet(), false);
  w.RunFor(0.6);
  // Three body hits in all: 10 - 3 = 7. The index below stays at 2, the number of points, and goes
  // no further.
  EXPECT_EQ(boss->CurrentHP(), 7);
  EXPECT_FALSE(boss->Dead());
  EXPECT_FALSE(boss->Moving());
  EXPECT_EQ(boss->TPIndex(), 2);
  EXPECT_NEAR(glm::distance(Position(), last), 0, 1e-4);
  EXPECT_TRUE(log.Contains("fights on where it stands"));
}

TEST_F(BossFixture, TheResetReturnsItToFullHealthItsFirstPointAndAnEmptyBulletList) {
  Bullet& bullet = MakeBullet();
  Hit(bullet, false);
  w.RunFor(0.6);
  boss->ResetOnLevelStart();
  EXPECT_EQ(boss->CurrentHP(), 3);
  EXPECT_EQ(boss->TPIndex(), 0);
  EXPECT_EQ(boss->CurrentTPPoint(), nullptr);
  EXPECT_FLOAT_EQ(f.animator->GetLayerWeight(Boss::kHitLayer), 0);
  EXPECT_NEAR(glm::distance(Position(), glm::vec3(0, 1.2f, 10)), 0, 1e-4);
  Hit(bullet, false);  // the same bullet deals damage again in the new run
  EXPECT_EQ(boss->CurrentHP(), 2);

  // A reset during a move cancels it.
  w.RunFor(0.2);
  // The hit on the bullet above began a new move 0.2 s ago, so the reset falls in the middle of
  // it.
  boss->ResetOnLevelStart();
  w.RunFor(0.6);
  EXPECT_NEAR(glm::distance(Position(), glm::vec3(0, 1.2f, 10)), 0, 1e-4);
  EXPECT_FALSE(boss->Moving());
}

// Adds a boss bar to the world of the boss tests. The base fixture is built first, so its bus and
// boss are ready when the bar is wired.
class BossBarFixture : public BossFixture {
 protected:
  BossBarFixture() {
    auto& canvas = w.CreateObject("Game screen");
    // The canvas stays inactive while it is put together, so the bar becomes active after it has
    // its bus and its parts.
    canvas.SetActive(false);
    canvas.AddComponent<engine::Canvas>();
    canvas.AddComponent<engine::RectTransform>().Stretch();
    bar = &canvas.AddComponent<BossBar>();
    bar->SetBus(&w.bus);
    background = &w.CreateObject("Background", &canvas.transform());
    background->AddComponent<engine::RectTransform>();
    auto& caption = w.CreateObject("Caption", &canvas.transform());
    caption.AddComponent<engine::RectTransform>();
    label = &caption.AddComponent<engine::TextLabel>();
    hp = &w.CreateObject("HP bar", &canvas.transform());
    hp->AddComponent<engine::RectTransform>();
    slider = &hp->AddComponent<engine::Slider>();
    // All parts start hidden, so their being visible later is due to the bar.
    for (auto* o : {background, &caption, hp}) o->SetActive(false);
    bar->SetParts(label, hp, slider, background);
    canvas.SetActive(true);
    w.Frame();
  }
  BossBar* bar = nullptr;
  engine::GameObject* background = nullptr;
  engine::GameObject* hp = nullptr;
  engine::TextLabel* label = nullptr;
  engine::Slider* slider = nullptr;
};

TEST_F(BossBarFixture, OpensOnTheFightFollowsTheHitPointsAndClosesOnTheNextLoad) {
  w.bus.Broadcast(BossFightStartedSignal(boss));
  EXPECT_EQ(bar->CurrentBoss(), boss);
  EXPECT_EQ(label->Text(), "Big Bad");
  EXPECT_FLOAT_EQ(slider->Value(), 1);
  EXPECT_TRUE(hp->ActiveSelf());
  EXPECT_TRUE(background->ActiveSelf());
  EXPECT_TRUE(label->gameObject().ActiveSelf());

  LogCapture log;
  Hit(MakeBullet(), false);
  EXPECT_NEAR(slider->Value(), 2.0f / 3.0f, 1e-6);
  // The text is compared as a part of the line, so it holds whatever digits follow 0.6666.
  EXPECT_TRUE(log.Contains("Hitted, _currentBoss.CurrentHP is 2, percentage is 0.6666"));

  // The repeated signal of the next duel against it changes nothing; nor does another boss.
  auto other = w.MakeEnemy<Boss>("Other boss", {0, 1.2f, 30}, pistol, nullptr, [](Boss& b) { b.SetBossData(9, "Other", {}); });
  // The signal repeats for the same boss after it was hit. The slider must keep 2/3 and not jump
  // back to full.
  w.bus.Broadcast(BossFightStartedSignal(boss));
  // While one boss is shown, the signal of another is ignored; the bar has to be closed before it
  // can take a new one.
  w.bus.Broadcast(BossFightStartedSignal(&other.As<Boss>()));
  EXPECT_EQ(bar->CurrentBoss(), boss);
  EXPECT_NEAR(slider->Value(), 2.0f / 3.0f, 1e-6);

  Hit(MakeBullet(5), false);  // -2/3 shows as empty; the bar stays open after the death
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0);
  EXPECT_TRUE(hp->ActiveSelf());

  // Loading a level forgets the boss as well as hiding the parts, which is what lets the other
  // boss open the bar below.
  w.bus.Broadcast(LevelLoadedSignal(0));
  EXPECT_EQ(bar->CurrentBoss(), nullptr);
  EXPECT_FALSE(hp->ActiveSelf());
  EXPECT_FALSE(label->gameObject().ActiveSelf());
  w.bus.Broadcast(BossFightStartedSignal(&other.As<Boss>()));
  EXPECT_EQ(label->Text(), "Other");
  // Entering the game is the second signal that closes the bar, tested here on a bar that was
  // opened anew.
  w.bus.Broadcast<TavrinDemo::Signals::Common::EnterGameSignal>();
  EXPECT_FALSE(background->ActiveSelf());
}

}  // namespace
