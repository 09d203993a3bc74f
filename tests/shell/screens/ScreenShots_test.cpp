// What the player sees of the screens: each shipped screen rendered through a real GL context
// (SDL's offscreen driver) at the phone's portrait size and at twice that, written to
// build/screenshots/<name>-<width>x<height>.png.

#include <gtest/gtest.h>

#include <functional>

#include "shell/screens/LostScreen.h"
#include "shell/screens/MainMenuScreen.h"
#include "shell/screens/PrivatePolicyScreen.h"
#include "shell/screens/SettingsScreen.h"
#include "shell/screens/WinScreen.h"
#include "signals/CommonSignals.h"
#include "tests/shell/screens/ScreenShot.h"

namespace {

using namespace TavrinDemo::Signals::Common;
using testing_support::ShellWorld;

// One picture to take. `name` serves both the image file and the test case; `open` is a callback
// because each screen answers to a different signal type.
struct Shot {
  const char* name;
  const char* prefab;
  std::function<void(ShellWorld&)> open;
};

// Draws one screen at one size in a world of its own, so nothing carries over between the sizes.
// The window comes first, as the renderer needs its GL context.
void Render(const Shot& shot, glm::ivec2 size) {
  std::string error;
  engine::IWindow* window = testing_support::ScreenWindow(error);
  ASSERT_TRUE(window) << error;
  ShellWorld w;
  auto& renderer = testing_support::PrepareShot(w, size);
  w.Add(shot.prefab);
  // A frame between adding the screen and signalling it lets the screen start up before `open`
  // fires.
  w.Frame();
  shot.open(w);
  // WriteShot reads back the last of these frames.
  w.Frames(3);
  testing_support::WriteShot(*window, renderer, shot.name, size);
}

class ScreenShots : public ::testing::TestWithParam<Shot> {};

TEST_P(ScreenShots, RenderAtThePhoneSizeAndTwiceIt) {
  Render(GetParam(), {540, 960});
  Render(GetParam(), {1080, 1920});
}

// The closing lambda names each case after its shot, so the names have to be unique and made of
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Shipped, ScreenShots,
    ::testing::Values(Shot{"consent", "prefabs/screens/consent.json",
                           [](ShellWorld& w) { w.bus->Broadcast<OpenPrivacyScreenSignal>(); }},
                      Shot{"menu", "prefabs/screens/main_menu.json", [](ShellWorld& w) { w.bus->Broadcast<ToMainMenuSignal>(); }},
                      Shot{"settings", "prefabs/screens/settings.json", [](ShellWorld& w) { w.bus->Broadcast<SettingsSignal>(); }},
                      Shot{"win", "prefabs/screens/win.json", [](ShellWorld& w) { w.bus->Broadcast<WinSignal>(); }},
                      Shot{"lost", "prefabs/screens/lost.json", [](ShellWorld& w) { w.bus->Broadcast<LostSignal>(); }}),
    [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });

}  // namespace
