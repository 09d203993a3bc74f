// The debug console as a tester meets it in the shipped game: opened with the back-quote key
// and from the testers' panel, a command that fails, and its line tapped for the detail view
// with the real stack trace. Rendered through a real GL context (SDL's offscreen driver) to
// build/screenshots/console.png (and the lines before the tap to console-lines.png).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "framework/debug/DebugConsole.h"
#include "framework/debug/DebugScreen.h"
#include "framework/debug/ErrorViewUIController.h"
#include "tests/app/GameDriver.h"
#include "tests/shell/screens/ScreenShot.h"

namespace {

using Tavrin::Debug::DebugConsole;
using Tavrin::Debug::DebugScreen;

TEST(ConsoleShot, TheConsoleOverTheGameWithAnErrorsDetailView) {
  std::string error;
  engine::IWindow* window = testing_support::ScreenWindow(error);
  ASSERT_TRUE(window) << error;
  const glm::ivec2 size{540, 960};
  engine::RegisterRenderComponents();
  testing_support::TestWorld world;
  testing_support::GameDriver game(world, std::make_shared<testing_support::MemoryStore>());
  auto& renderer = world.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
  engine::InstallUi(world).SetScreenSize(glm::vec2(size));
  renderer.SetViewportSize(size);

  // Draws a frame and writes it to build/screenshots/<name>.png.
  std::string path;
  const auto Shot = [&](const std::string& name) {
    world.Frame();
    engine::PixelImage shot = renderer.ReadPixels();
    window->SwapBuffers();
    const std::filesystem::path folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    path = (folder / (name + ".png")).string();
    EXPECT_TRUE(engine::WritePng(path, shot, error)) << error;
    EXPECT_EQ(shot.width, size.x);
    return shot;
  };

  world.Frames(3);
  game.AgreeToTerms();
  world.Frames(2);
  game.Play();
  world.Frames(40);  // running down the street

  auto& screen = *game.Object("Debug screen").GetComponent<DebugScreen>();
  ASSERT_FALSE(screen.IsOpened());
  world.input().TapKey(engine::Key::BackQuote);
  world.Frames(2);
  ASSERT_TRUE(screen.IsOpened());
  world.input().TapKey(engine::Key::BackQuote);
  world.Frames(2);
  ASSERT_FALSE(screen.IsOpened());
  game.PressTool("Debug toggle");
  game.PressTool("Console button");
  ASSERT_TRUE(screen.IsOpened());

  // A tester's slip: the names are case-sensitive.
  world.input().Type("signal Win");
  world.input().TapKey(engine::Key::Return);
  world.Frames(2);
  world.input().Type("signal");
  world.input().TapKey(engine::Key::Return);
  world.Frames(2);

  Shot("console-lines");
  const DebugConsole& console = *screen.debugConsole;
  const engine::TextLabel* failed = nullptr;
  for (const auto& m : console.Messages())
    if (m.line && m.line->Text() == "no such signal name: Win") failed = m.line.Get();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->Color(), DebugConsole::kErrorColor);
  game.Tap(failed->GetComponent<engine::RectTransform>()->ScreenRect().Center());
  world.Frames(2);
  const auto& view = *console.errorView;
  ASSERT_TRUE(view.Canvas()->Enabled());
  EXPECT_EQ(view.errorMessageText->Text(), "no such signal name: Win");
  EXPECT_NE(view.stackTraceText->Text().find("SignalCommand::Execute"), std::string::npos) << view.stackTraceText->Text();

  const engine::PixelImage img = Shot("console");
  // The trace's pale text fills the detail view's dark box in the middle of the screen.
  int pale = 0;
  for (int y = size.y * 2 / 5; y < size.y * 3 / 4; ++y)
    for (int x = 0; x < size.x; ++x) {
      const std::uint8_t* p = img.At(x, y);
      pale += p[0] > 150 && p[1] > 160 && p[2] > 180 ? 1 : 0;
    }
  EXPECT_GT(pale, 500) << path;
}

}  // namespace
