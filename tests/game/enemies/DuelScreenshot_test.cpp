// What the player sees of a duel: the enemy template with its gun facing the runner, the
// laser across it, a headshot message over a head, and the boss bar after a hit on the boss.
// Rendered through a real GL context (SDL's offscreen driver) into build/screenshots/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/assets/AssetDatabase.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/BossBar.h"
#include "tests/game/support/GameFixture.h"
#include "tests/game/support/SharedWindow.h"

using namespace testing_support;

namespace {

TEST(DuelScreenshot, TheEnemyFacesTheRunnerUnderTheLaserWithAHeadshotMessageAndTheBossBar) {
  std::string error;
  engine::IWindow* window = testing_support::SharedWindow(error);
  ASSERT_TRUE(window) << error;
  GameWorld w;
  engine::UiSystem& ui = engine::InstallUi(w);
  engine::RegisterRenderComponents();
  engine::RegisterUiComponents();
  auto& renderer = w.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
  const glm::ivec2 size = window->DrawableSize();
  ui.SetScreenSize(glm::vec2(size));
  renderer.SetViewportSize(size);
  auto& db = w.AddSystem<engine::AssetDatabase>(w);

  auto& camera = w.CreateObject("Main Camera");
  camera.transform().SetPosition({1.2f, 2.6f, -4});
  camera.transform().LookAt(glm::vec3(0, 1.2f, 12));
  camera.AddComponent<engine::Camera>();
  auto& sun = w.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<engine::Light>();
  auto& ground = w.CreateObject("Street");
  ground.transform().SetLocalScale({3, 1, 6});
  auto& street = ground.AddComponent<engine::MeshRenderer>();
  street.SetPrimitive(engine::PrimitiveType::Plane);
  street.Material().color = {0.45f, 0.45f, 0.48f, 1};

  w.MakeLevel();
  w.GiveLevelTheBus();
  engine::GameObject& runner = w.Instantiate(db.LoadTemplate("prefabs/player.json"));
  Player& player = *runner.GetComponent<Player>();
  player.SetCollaborators(&w.bus, w.levelManager, w.tapButton());
  w.Instantiate(db.LoadTemplate("prefabs/boss_bar.json")).GetComponent<BossBar>()->SetBus(&w.bus);
  const glm::quat facing = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
  Enemy& enemy = *w.Instantiate(db.LoadTemplate("prefabs/enemy.json"), {0, 1.2f, 12}, facing, &w.level->transform())
                      .GetComponent<Enemy>();
  enemy.SetCollaborators(&w.bus, w.levelManager);
  Boss& boss = *w.Instantiate(db.LoadTemplate("prefabs/boss.json"), {-4, 1.2f, 20}, facing, &w.level->transform())
                    .GetComponent<Boss>();
  boss.SetCollaborators(&w.bus, w.levelManager);
  w.Frame();
  db.LoadTemplate("prefabs/guns/pistol.json").GetComponent<Gun>()->OnEquip(player);
  player.ResetOnLevelStart();

  // The boss has taken one hit; its bar shows two thirds.
  w.bus.Broadcast(BossFightStartedSignal(&boss));
  auto& shot = w.Instantiate(w.BulletTemplate(), {50, 50, 50}, glm::quat(1, 0, 0, 0));
  shot.GetComponent<Bullet>()->Init(nullptr, 1);
  engine::Collision c;
  c.gameObject = &shot;
  c.contacts.push_back({{}, {}, boss.GetComponent<engine::Collider>(), nullptr, 0});
  w.InStep([&] { boss.OnCollisionEnter(c); });

  // The duel with the enemy: the runner has turned and the laser sways across it.
  auto& zone = *w.Instantiate(db.LoadTemplate("prefabs/shooting_zone.json"), {0, 0, -50}, glm::quat(1, 0, 0, 0),
                              &w.level->transform())
                    .GetComponent<ShootingZone>();
  zone.SetTargetEnemy(&enemy);
  zone.Rigged = true;  // so that the picture shows the laser on the enemy
  w.InStep([&] { player.OnTriggerStay(*zone.GetComponent<engine::Collider>()); });
  w.RunFor(1.1);
  ASSERT_TRUE(player.GunSwinger()->InSwinging());
  ASSERT_NE(player.GunSwinger()->LaserBeam(), nullptr);
  EXPECT_TRUE(player.GunSwinger()->LaserBeam()->ActiveInHierarchy());
  w.Instantiate(db.LoadTemplate("prefabs/headshot_message.json"),
                enemy.HeadCollider()->transform().Position() + glm::vec3(0, 0.4f, 0), glm::quat(1, 0, 0, 0));
  w.Frame();

  engine::PixelImage img = renderer.ReadPixels();
  window->SwapBuffers();
  const std::filesystem::path folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "enemy_duel.png").string();
  ASSERT_TRUE(engine::WritePng(path, img, error)) << error;

  // The bar's red fill across the top and the yellow message are on the screen.
  auto count = [&](int x0, int y0, int x1, int y1, auto pass) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pass(img.At(x, y)) ? 1 : 0;
    return n;
  };
  const int red = count(0, 0, size.x, size.y / 4, [](const std::uint8_t* p) { return p[0] > 180 && p[1] < 80 && p[2] < 80; });
  const int yellow = count(0, 0, size.x, size.y, [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 170 && p[2] < 90; });
  EXPECT_GT(red, 1000) << path;
  EXPECT_GT(yellow, 200) << path;
}

}  // namespace
