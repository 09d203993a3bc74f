// The sample played through the shell's screens by the bot, as `swayshot --sample --bot` plays
// it: a run too short to win fails, and a picture of the game in play is taken on the way.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Bootstrap.h"
#include "app/SampleBot.h"
#include "app/SampleStart.h"
#include "engine/di/Context.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "sample/GameController.h"
#include "sample/ObstacleController.h"
#include "sample/Player.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "shell/screens/GameScreen.h"
#include "shell/screens/LostScreen.h"
#include "shell/screens/MainMenuScreen.h"
#include "shell/screens/PauseScreen.h"
#include "shell/screens/PrivatePolicyScreen.h"
#include "shell/screens/WinScreen.h"
#include "tests/game/support/SharedWindow.h"
#include "tests/sample/SampleFixture.h"

namespace {

using testing_support::FindLive;

// Captures standard output while alive.
struct CaptureOut {
  // Declared before `old`, because members are initialised in order and the initialiser of `old`
  // already needs this stream's buffer.
  std::ostringstream text;
  std::streambuf* old = std::cout.rdbuf(text.rdbuf());
  // The destructor body runs before `text` is destroyed, so std::cout gets its own buffer back
  // while the borrowed one still exists.
  ~CaptureOut() { std::cout.rdbuf(old); }
};

// The texts the screen shows, as localised.
std::vector<std::string> Texts(const engine::Component& screen) {
  std::vector<std::string> out;
  // The callers match single texts, not positions, so the order of the labels does not matter.
  for (engine::TextLabel* l : screen.gameObject().GetComponentsInChildren<engine::TextLabel>()) out.push_back(l->Text());
  return out;
}

// Sums what `pick` finds under each root object. `pick` takes a root and returns a container, so
// one counter serves every component type; a world without roots gives 0.
std::size_t CountLive(engine::World& world, auto pick) {
  std::size_t n = 0;
  for (engine::GameObject* root : world.RootObjects()) n += pick(*root).size();
  return n;
}

// Through the shell as a player goes: consent, play, lose, restart, win, next, the menu.
TEST(SamplePlay, TheShellsScreensStartRestartAndLeaveTheSampleWithItsTimeAndPointsAfresh) {
  using namespace TavrinDemo::BasicScreens;
  testing_support::TestWorld world;
  engine::InstallUi(world);
  app::Bootstrap(world, std::make_shared<testing_support::MemoryStore>());
  app::StartSample(world, SWAYSHOT_SOURCE_DIR "/assets");
  world.Frame();
  auto* consent = FindLive<PrivatePolicyScreen>(world);
  ASSERT_TRUE(consent && consent->IsOpened());
  EXPECT_EQ(world.time().TimeScale(), 0.0f);
  consent->agreeWithTermButton->Click();
  auto* menu = FindLive<MainMenuScreen>(world);
  ASSERT_TRUE(menu && menu->IsOpened());
  EXPECT_EQ(FindLive<TavrinDemo::GameController>(world), nullptr);

  auto bus = [&]() -> engine::di::SignalBus& {
    return engine::di::Context::Of(world)->container().Resolve<engine::di::SignalBus>();
  };
  auto enter = [&](const engine::Handle<engine::Button>& button) {
    button->Click();
    world.Frames(3);
    ASSERT_NE(FindLive<TavrinDemo::GameController>(world), nullptr);
    // The round waits, its time stopped, for the first jump.
    EXPECT_TRUE(FindLive<TavrinDemo::GameController>(world)->WaitingForFirstJump());
    EXPECT_EQ(world.time().TimeScale(), 0.0f);
    EXPECT_EQ(FindLive<TavrinDemo::GameController>(world)->Score(), 0);
    EXPECT_EQ(CountLive(world, [](engine::GameObject& g) { return g.GetComponentsInChildren<TavrinDemo::Player>(); }), 1u);
  };
  enter(menu->playButton);

  // A tap on the pause button pauses and does not jump; a tap on the playfield jumps.
  auto tap = [&](glm::vec2 at) {
    world.input().PointerDown(at);
    world.Frame();
    world.input().PointerUp(at);
    world.Frame();
  };
  auto& ball = *FindLive<TavrinDemo::Player>(world)->GetComponent<engine::Rigidbody2D>();
  auto* game = FindLive<GameScreen>(world);
  ASSERT_TRUE(game && game->IsOpened());
  const glm::vec2 pause = game->pauseButton->gameObject().GetComponent<engine::RectTransform>()->ScreenRect().Center();
  float before = ball.Velocity().y;
  tap({pause.x, 960 - pause.y});
  EXPECT_TRUE(FindLive<PauseScreen>(world)->IsOpened());
  EXPECT_LT(ball.Velocity().y - before, 1.0f);
  FindLive<PauseScreen>(world)->continueButton->Click();
  world.Frame();
  before = ball.Velocity().y;
  const float from = ball.transform().Position().y;
  tap({270, 700});
  EXPECT_GT(ball.Velocity().y - before, 3.0f);
  EXPECT_FALSE(FindLive<TavrinDemo::GameController>(world)->WaitingForFirstJump());
  EXPECT_EQ(world.time().TimeScale(), 1.0f);
  // The tap lifts the ball about a tenth of the picture's height (the camera sees about 24
  // units of the playfield).
  float top = from;
  for (int i = 0; i < 60 && ball.Velocity().y > 0; ++i) {
    world.Frame();
    top = std::max(top, ball.transform().Position().y);
  }
  EXPECT_GT(top - from, 0.08f * 24.2f);
  EXPECT_LT(top - from, 0.15f * 24.2f);

  world.Frames(200);  // the first obstacle is out
  EXPECT_EQ(CountLive(world, [](engine::GameObject& g) { return g.GetComponentsInChildren<TavrinDemo::Obstacle>(); }), 1u);

  bus().Fire(TavrinDemo::Signals::InGame::ObstacleHitSignal());
  auto* lost = FindLive<LostScreen>(world);
  ASSERT_TRUE(lost && lost->IsOpened());
  EXPECT_EQ(world.time().TimeScale(), 0.0f);
  EXPECT_THAT(Texts(*lost), ::testing::IsSupersetOf({"CRASHED", "The ball hit a column."}));
  enter(lost->restartButton);
  EXPECT_FALSE(lost->IsOpened());
  EXPECT_EQ(CountLive(world, [](engine::GameObject& g) { return g.GetComponentsInChildren<TavrinDemo::Obstacle>(); }), 0u);

  FindLive<TavrinDemo::GameController>(world)->Win();
  auto* win = FindLive<WinScreen>(world);
  ASSERT_TRUE(win && win->IsOpened());
  EXPECT_THAT(Texts(*win), ::testing::Contains("Ten gaps cleared!"));
  enter(win->nextButton);

  world.Frames(200);
  bus().Broadcast<TavrinDemo::Signals::Common::ToMainMenuSignal>();
  world.Frames(3);
  EXPECT_TRUE(menu->IsOpened());
  EXPECT_EQ(FindLive<TavrinDemo::GameController>(world), nullptr);
  EXPECT_EQ(CountLive(world, [](engine::GameObject& g) { return g.GetComponentsInChildren<TavrinDemo::Obstacle>(); }), 0u);
}

TEST(SamplePlay, ARunTooShortToWinSaysSoAndFails) {
  testing_support::TestWorld world;
  engine::InstallUi(world);
  app::Bootstrap(world, std::make_shared<testing_support::MemoryStore>());
  app::StartSample(world, SWAYSHOT_SOURCE_DIR "/assets");
  // Added after StartSample; the bot is shared with the runner below, and its result and score are
  // read once the run is over.
  const auto bot = app::AddSampleBot(world);
  int code = 0;
  std::string said;
  {
    // The capture lasts for this block only. The text is copied to `said` before the stream goes,
    // and the expectations run with the normal output restored.
    CaptureOut out;
    code = app::PlaySampleHeadless(world, bot, 600);  // 12 s: the fourth obstacle is still on its way
    said = out.text.str();
  }
  EXPECT_EQ(code, 1);
  EXPECT_NE(said.find("sample: no win within 600 frames"), std::string::npos) << said;
  // The frame limit ended the run, not the game: the bot has seen neither a win nor a loss.
  EXPECT_EQ(bot->Result(), app::SampleBot::Outcome::Playing);
  EXPECT_GE(bot->Score(), 1) << said;  // it did play: through the consent and the menu, and a gap
}

TEST(SamplePlay, APictureOfTheGameInPlay) {
  std::string error;
  // Fetched before the renderer is made, since drawing and reading pixels need a GL context.
  engine::IWindow* window = testing_support::SharedWindow(error);
  ASSERT_TRUE(window) << error;
  const glm::ivec2 size{540, 960};
  testing_support::TestWorld world;
  engine::UiSystem& ui = engine::InstallUi(world);
  engine::RegisterRenderComponents();
  // The UI and the viewport below get the same size, so the screens fill the picture exactly.
  ui.SetScreenSize(glm::vec2(size));
  auto& renderer = world.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
  renderer.SetViewportSize(size);
  app::Bootstrap(world, std::make_shared<testing_support::MemoryStore>());
  app::StartSample(world, SWAYSHOT_SOURCE_DIR "/assets");
  const auto bot = app::AddSampleBot(world);

  // Played without drawing until a few points are in and a column is close to the ball.
  renderer.SetClearOnly(true);
  // True when a column is between 2.4 and 2.6 units to the right of the ball: with the ball at x =
  // -1, that is a column between 1.4 and 1.6. Until the bot is past the menu there is no
  // controller or ball, and the answer is false.
  auto columnNearBall = [&] {
    auto* controller = FindLive<TavrinDemo::ObstacleController>(world);
    auto* ball = FindLive<TavrinDemo::Player>(world);
    if (!controller || !ball) return false;
    for (const auto& o : controller->Obstacles())
      if (o && std::abs(o->transform().Position().x - ball->transform().Position().x - 2.5f) < 0.1f) return true;
    return false;
  };
  // The score is tested first, so the search for a column runs only from the third point on. The
  // loop also ends after 3000 frames, which is why the result and the score are checked again
  // below.
  for (int i = 0; i < 3000 && !(bot->Score() >= 3 && columnNearBall()); ++i) world.Frame();
  ASSERT_EQ(bot->Result(), app::SampleBot::Outcome::Playing);
  ASSERT_GE(bot->Score(), 3);
  renderer.SetClearOnly(false);
  // One frame with drawing on; this is the one that is read back.
  world.Frame();

  // Read before the swap, because the contents of the back buffer are undefined after it.
  engine::PixelImage img = renderer.ReadPixels();
  window->SwapBuffers();
  const std::filesystem::path folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(engine::WritePng((folder / "sample.png").string(), img, error)) << error;
  ASSERT_EQ(img.width, size.x);
  // The sky, a column's green and the ball's yellow are all on the picture.
  int sky = 0, green = 0, yellow = 0;
  // Every second pixel both ways, so a quarter of the picture is looked at: 270 x 480 = 129600
  // samples.
  for (int y = 0; y < size.y; y += 2)
    for (int x = 0; x < size.x; x += 2) {
      const std::uint8_t* p = img.At(x, y);
      sky += p[2] > 180 && p[0] < 150 ? 1 : 0;
      // Green has to lead red by more than 40 and blue by more than 20: (60, 150, 70) counts,
      // while (110, 160, 70) does not, as its red is not below 100.
      green += p[1] > 90 && p[1] > p[0] + 40 && p[1] > p[2] + 20 && p[0] < 100 ? 1 : 0;
      yellow += p[0] > 200 && p[1] > 150 && p[2] < 90 ? 1 : 0;
    }
  // The limits are in samples: 518400 / 40 = 12960 is a tenth of those taken, and the green's 6480
  // below is a twentieth.
  EXPECT_GT(sky, size.x * size.y / 40);
  EXPECT_GT(green, size.x * size.y / 80);
  EXPECT_GT(yellow, 100);
}

}  // namespace
