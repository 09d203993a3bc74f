// The shipped enemy, boss, zone and bar templates in a duel against the shipped runner.

#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiComponents.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/BossBar.h"
#include "tests/game/support/GameFixture.h"

using namespace testing_support;

namespace {

// Runs duels between fighters built from the prefab files, so the values asserted come from those
// templates and not from the tests. The constructor builds a level, a runner with a pistol and a
// list of the scores sent on the bus. A duel test then places a fighter with Place, runs a frame,
// makes a zone aimed at that fighter and lets DuelAndTap fire one shot. After that it checks
// health, layers, score or bar. The headshot message tests need no duel and only instantiate the
// message in the same world.
class TemplateDuel : public ::testing::Test {
 protected:
  TemplateDuel() {
    engine::RegisterRenderComponents();
    engine::RegisterUiComponents();
    db = &w.AddSystem<engine::AssetDatabase>(w);
    w.MakeLevel();
    w.GiveLevelTheBus();
    w.bus.Subscribe<AddScoreSignal>([this](const AddScoreSignal& s) { scores.push_back(s.Amount()); });
    engine::GameObject& runner = w.Instantiate(db->LoadTemplate("prefabs/player.json"));
    player = runner.GetComponent<Player>();
    player->SetCollaborators(&w.bus, w.levelManager, w.tapButton());
    w.Frame();
    db->LoadTemplate("prefabs/guns/pistol.json").GetComponent<Gun>()->OnEquip(*player);
    player->ResetOnLevelStart();
  }

  template <class E>
  E& Place(const char* path, glm::vec3 at) {
    // Half a turn about y makes the fighter face down -z, so one placed at z 12 looks back towards
    // the origin. As a child of the level it shares the level's lifetime.
    engine::GameObject& o = w.Instantiate(db->LoadTemplate(path), at, glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)),
                                          &w.level->transform());
    E& e = *o.GetComponent<E>();
    e.SetCollaborators(&w.bus, w.levelManager);
    return e;
  }
  ShootingZone& Zone(Enemy& enemy) {
    // At z -50 the zone lies 62 units from a fighter at z 12. The duel doesn't wait for the runner
    // to walk in, since DuelAndTap hands the zone's collider to the player itself.
    engine::GameObject& o = w.Instantiate(db->LoadTemplate("prefabs/shooting_zone.json"), {0, 0, -50}, glm::quat(1, 0, 0, 0),
                                          &w.level->transform());
    auto& zone = *o.GetComponent<ShootingZone>();
    zone.SetTargetEnemy(&enemy);
    zone.Rigged = true;  // the laser locks on the enemy: the tap cannot miss
    return zone;
  }
  // Takes 2.3 seconds of game time: 1.9 up to the tap and 0.4 after it. A failed ASSERT here
  // leaves only this helper, so the calling test still goes on to its own checks.
  void DuelAndTap(ShootingZone& zone) {
    w.InStep([&] { player->OnTriggerStay(*zone.GetComponent<engine::Collider>()); });
    w.RunFor(0.5 + 1.4);  // the turn, then the shipped sway from its lowest point up to the enemy
    ASSERT_TRUE(player->GunSwinger()->InSwinging());
    player->AttemptToShoot();
    w.RunFor(0.4);
  }

  GameWorld w;
  engine::AssetDatabase* db = nullptr;
  Player* player = nullptr;
  std::vector<std::int32_t> scores;
};

TEST_F(TemplateDuel, TheEnemyTemplateHoldsItsGunAndDiesToTheRunnersShot) {
  Enemy& enemy = Place<Enemy>("prefabs/enemy.json", {0, 1.2f, 12});
  w.Frame();
  ASSERT_NE(enemy.Gun(), nullptr);
  EXPECT_EQ(enemy.Gun()->Config()->name, "Enemy pistol");
  ASSERT_NE(enemy.HeadCollider(), nullptr);
  EXPECT_EQ(enemy.gameObject().Layer(), Enemy::kEnemyLayer);
  EXPECT_EQ(enemy.HeadCollider()->gameObject().Layer(), Enemy::kEnemyLayer);
  EXPECT_FLOAT_EQ(enemy.Config()->ResponceShootTime, 0.35f);

  DuelAndTap(Zone(enemy));
  EXPECT_TRUE(enemy.Dead());
  // Comparing the whole list also catches a score sent twice, not just a wrong amount.
  EXPECT_EQ(scores, std::vector<std::int32_t>{1});
  EXPECT_FALSE(player->IsDead());
  // Together with the 0.4 seconds run after the tap, a full second has passed since the shot.
  w.RunFor(0.6);  // after half a second the body lets bullets and the runner through
  EXPECT_EQ(enemy.gameObject().Layer(), Enemy::kEnemyDeadLayer);
}

TEST_F(TemplateDuel, TheBossTemplateSurvivesAHitTeleportsAndShowsItInItsBar) {
  engine::GameObject& barObject = w.Instantiate(db->LoadTemplate("prefabs/boss_bar.json"));
  BossBar& bar = *barObject.GetComponent<BossBar>();
  // The bar gets its bus before the duel begins, so it can follow the boss from the start.
  bar.SetBus(&w.bus);
  Boss& boss = Place<Boss>("prefabs/boss.json", {0, 1.2f, 12});
  std::vector<BossTPPoint*> points;
  for (float x : {6.0f, -6.0f}) {
    engine::GameObject& p = w.Instantiate(db->LoadTemplate("prefabs/boss_tp_point.json"), {x, 1.2f, 14}, glm::quat(1, 0, 0, 0),
                                          &w.level->transform());
    points.push_back(p.GetComponent<BossTPPoint>());
  }
  // Health and name go back in as the template gave them; only the teleport points are new. Their
  // order matters: the first, at x 6, is where the boss is expected after one hit.
  boss.SetBossData(boss.MaxHP(), boss.BossName(), points);
  w.Frame();
  // The later numbers rest on this: one hit takes 3 to 2, and the bar shows 2/3.
  ASSERT_EQ(boss.CurrentHP(), 3);
  ASSERT_FALSE(boss.BossName().empty());

  DuelAndTap(Zone(boss));
  EXPECT_FALSE(boss.Dead());
  EXPECT_EQ(boss.CurrentHP(), 2);
  EXPECT_EQ(bar.CurrentBoss(), &boss);
  EXPECT_NEAR(bar.Slider()->Value(), 2.0f / 3.0f, 1e-5);
  w.RunFor(0.6);  // the bullet's flight, then half a second of scaled time
  EXPECT_NEAR(glm::distance(boss.transform().Position(), points[0]->transform().Position()), 0, 1e-3);
  EXPECT_TRUE(points[0]->Passed());
}

TEST_F(TemplateDuel, TheHeadshotMessageRisesAndGoesAwayWithinItsLifetime) {
  engine::GameObject& message = w.Instantiate(db->LoadTemplate("prefabs/headshot_message.json"), {0, 2, 10}, glm::quat(1, 0, 0, 0));
  // The handle turns false once the object is destroyed, so the last check goes through it and not
  // through the reference.
  engine::Handle<engine::GameObject> handle = &message;
  auto* label = message.GetComponentInChildren<engine::TextLabel>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Text(), "HEADSHOT!");
  w.RunFor(0.5);
  ASSERT_TRUE(handle);
  // From y 2, that is more than half a unit in half a second.
  EXPECT_GT(message.transform().Position().y, 2.5f);
  w.RunFor(0.5);
  EXPECT_FALSE(handle);
}

// A headshot at the edge of the picture keeps its message whole on the screen: the label is
// moved in from the edge it would cross, wherever the head is.
TEST_F(TemplateDuel, TheHeadshotMessageStaysInsideTheScreenNearItsEdges) {
  auto& eye = w.CreateObject("Camera");
  eye.transform().SetPosition({0, 1.5f, 0});
  auto& camera = eye.AddComponent<engine::Camera>();
  const glm::vec2 screen = engine::UiScreenSize(w);
  // The aspect ratio comes from the same screen size the label is checked against, so the
  // projected edges match the picture's.
  const glm::mat4 viewProj = camera.ProjectionMatrix(screen.x / screen.y) * camera.ViewMatrix();
  const glm::mat4 toWorld = glm::inverse(viewProj);
  // Points at 10 units whose projection lies at the picture's edges and corners.
  for (const glm::vec2 edge :
       {glm::vec2(0.99f, 0), glm::vec2(-0.99f, 0), glm::vec2(0, 0.99f), glm::vec2(0, -0.99f), glm::vec2(0.98f, 0.98f)}) {
    SCOPED_TRACE(std::to_string(edge.x) + ", " + std::to_string(edge.y));
    // Each edge is in clip coordinates from -1 to 1, so x 0.99 lies 0.5% of the width from the
    // right side. Unprojecting it at depths -1 and 1 and dividing by w gives two points on one
    // line of sight; the message goes 10 units along it from the near one.
    glm::vec4 nearPoint = toWorld * glm::vec4(edge, -1, 1), farPoint = toWorld * glm::vec4(edge, 1, 1);
    const glm::vec3 a = glm::vec3(nearPoint) / nearPoint.w, b = glm::vec3(farPoint) / farPoint.w;
    const glm::vec3 at = a + glm::normalize(b - a) * 10.0f;
    engine::GameObject& message = w.Instantiate(db->LoadTemplate("prefabs/headshot_message.json"), at, glm::quat(1, 0, 0, 0));
    w.Frame();
    auto* label = message.GetComponentInChildren<engine::TextLabel>();
    ASSERT_NE(label, nullptr);
    const engine::UiRect r = label->GetComponent<engine::RectTransform>()->ScreenRect();
    const glm::vec2 text = label->PreferredSize(0);
    // The checks below cover only the label's rectangle, and wider text could still stick out of
    // it.
    EXPECT_LE(text.x, r.size.x) << "the text is wider than its label";
    EXPECT_GE(r.min.x, 0.0f);
    EXPECT_GE(r.min.y, 0.0f);
    EXPECT_LE(r.Max().x, screen.x);
    EXPECT_LE(r.Max().y, screen.y);
    // Removed at once, so the next edge starts without this message in the world.
    w.DestroyImmediate(message);
  }
}

}  // namespace
