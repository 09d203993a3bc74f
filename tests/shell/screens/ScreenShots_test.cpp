// What the player sees of the screens: each shipped screen rendered through a real GL context
// (SDL's offscreen driver) at the phone's portrait size and at twice that, written to
// build/screenshots/<name>-<width>x<height>.png.

#include <gtest/gtest.h>

#include <algorithm>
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

// One picture to take. The name goes into the file name, the prefab is the template added to a
// fresh world, and open sends what brings the screen up once that template has had a frame.
struct Shot {
  const char* name;
  const char* prefab;
  std::function<void(ShellWorld&)> open;
};

// Takes one picture in a world of its own, so no screen or time scale carries over to the next;
// only the window is shared. The asserts leave this function alone, so after a failure at one size
// the caller still goes on to the other.
void Render(const Shot& shot, glm::ivec2 size) {
  std::string error;
  engine::IWindow* window = testing_support::ScreenWindow(error);
  ASSERT_TRUE(window) << error;
  ShellWorld w;
  auto& renderer = testing_support::PrepareShot(w, size);
  w.Add(shot.prefab);
  w.Frame();
  shot.open(w);
  w.Frames(3);
  testing_support::WriteShot(*window, renderer, shot.name, size);
}

class ScreenShots : public ::testing::TestWithParam<Shot> {};

// The larger size is the one ScreenWindow asks for; the smaller picture fills a quarter of that
// window.
TEST_P(ScreenShots, RenderAtThePhoneSizeAndTwiceIt) {
  Render(GetParam(), {540, 960});
  Render(GetParam(), {1080, 1920});
}

// Six shots make six tests with two pictures each, twelve files in all. The two consent shots use
// the same template and differ in what open does.
INSTANTIATE_TEST_SUITE_P(
    Shipped, ScreenShots,
    ::testing::Values(Shot{"consent", "prefabs/screens/consent.json",
                           [](ShellWorld& w) { w.bus->Broadcast<OpenPrivacyScreenSignal>(); }},
                      Shot{"consent-no-browser", "prefabs/screens/consent.json",
                           [](ShellWorld& w) {
                             // The consent has to be up before its button can be tapped, hence the
                             // frame in between. With the opener's browser off, the tap brings up
                             // the notice that the terms could not be opened.
                             w.bus->Broadcast<OpenPrivacyScreenSignal>();
                             w.Frame();
                             w.opener->browser = false;
                             // ShellWorld's own Find, which searches under a given object, hides
                             // the base's search by name, so the base has to be named here.
                             w.TapChild(*w.engine::World::Find("Consent screen"), "Terms button");
                           }},
                      Shot{"menu", "prefabs/screens/main_menu.json", [](ShellWorld& w) { w.bus->Broadcast<ToMainMenuSignal>(); }},
                      Shot{"settings", "prefabs/screens/settings.json", [](ShellWorld& w) { w.bus->Broadcast<SettingsSignal>(); }},
                      Shot{"win", "prefabs/screens/win.json", [](ShellWorld& w) { w.bus->Broadcast<WinSignal>(); }},
                      Shot{"lost", "prefabs/screens/lost.json", [](ShellWorld& w) { w.bus->Broadcast<LostSignal>(); }}),
    [](const ::testing::TestParamInfo<Shot>& i) {
      // Test names may hold only letters, digits and underscores: consent-no-browser becomes
      // consent_no_browser here, while its file keeps the dashes.
      std::string name = i.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// A full-screen panel hides what lies under it where a player reads it: the panel of the
// consent and of the settings looks the same over the main menu (its title right behind) as
// over the bare street.
TEST(PanelShots, TheConsentAndSettingsPanelsAreOpaqueOverTheMenu) {
  const glm::ivec2 size{540, 960};
  std::string error;
  engine::IWindow* window = testing_support::ScreenWindow(error);
  ASSERT_TRUE(window) << error;
  const Shot panels[] = {
      {"consent", "prefabs/screens/consent.json", [](ShellWorld& w) { w.bus->Broadcast<OpenPrivacyScreenSignal>(); }},
      {"settings", "prefabs/screens/settings.json", [](ShellWorld& w) { w.bus->Broadcast<SettingsSignal>(); }}};
  for (const Shot& panel : panels) {
    SCOPED_TRACE(panel.name);
    engine::PixelImage pictures[2];
    engine::UiRect rect;
    for (int overMenu = 0; overMenu < 2; ++overMenu) {
      // Both passes build the same world from scratch, so the menu is the only thing that differs
      // between the two pictures.
      ShellWorld w;
      auto& renderer = testing_support::PrepareShot(w, size);
      if (overMenu) w.Add("prefabs/screens/main_menu.json");
      engine::GameObject& screen = w.Add(panel.prefab);
      w.Frame();
      if (overMenu) w.bus->Broadcast<ToMainMenuSignal>();
      panel.open(w);
      w.Frames(3);
      rect = ShellWorld::Find(screen, "Panel")->GetComponent<engine::RectTransform>()->ScreenRect();
      const std::string name = std::string(panel.name) + (overMenu ? "-over-menu" : "-over-street");
      testing_support::WriteShot(*window, renderer, name, size);
      // This has to name the file WriteShot has just written, so the size spelled out at the end
      // must change together with size above.
      const std::string path = std::string(SWAYSHOT_BINARY_DIR) + "/../screenshots/" + name + "-540x960.png";
      ASSERT_TRUE(engine::ReadPng(path, pictures[overMenu], error)) << error;
    }
    int seeThrough = 0;
    // Two pixels along each side of the panel are left out, so only its inside is compared.
    for (int y = static_cast<int>(rect.min.y) + 2; y < static_cast<int>(rect.Max().y) - 2; ++y)
      for (int x = static_cast<int>(rect.min.x) + 2; x < static_cast<int>(rect.Max().x) - 2; ++x) {
        // The rect and the picture count rows in opposite directions: y 0 of the rect is row 959
        // of a picture 960 high.
        const std::uint8_t* a = pictures[0].At(x, size.y - 1 - y);
        const std::uint8_t* b = pictures[1].At(x, size.y - 1 - y);
        // The same picture drawn twice is the same to the bit: any difference came through.
        seeThrough += (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ? 1 : 0;
      }
    EXPECT_EQ(seeThrough, 0) << "pixels of the panel show the menu through it";
  }
}

}  // namespace
