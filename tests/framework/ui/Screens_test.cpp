/*
 * Checks that a screen's open flag, its canvas and its Opened and Closed events move together, and
 * what happens when they don't. Most tests build a world whose constructor installs the UI and
 * registers the screen types, then create screens over a canvas that starts enabled or disabled
 * and count the events through listeners. The remaining tests cover the cached component lookup
 * and scrolling a view to its two ends, using the same world.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "framework/ui/CanvasScreen.h"
#include "framework/ui/GetComponentLazyExtension.h"
#include "framework/ui/ScrollRectExtensions.h"
#include "tests/support/TestWorld.h"

using namespace Tavrin::UI;
using Tavrin::Utility::GetComponentLazyExtension;
using Tavrin::Utility::ScrollRectExtensions;

namespace {

// A concrete screen that records what it saw at creation.
struct ProbeScreen : CanvasScreen {
  bool openedAtCreate = false;
  // The base step has to run first: it takes the open state from the canvas, and reading
  // IsOpened() before it would record the flag's initial value.
  void OnCreate() override {
    CanvasScreen::OnCreate();
    openedAtCreate = IsOpened();
  }
};

struct ScreenWorld : testing_support::TestWorld {
  ScreenWorld() {
    engine::InstallUi(*this);
    RegisterScreenTypes();
  }
  // The canvas is added and switched before the screen, since the screen reads it while being
  // created. Listeners come last, so the counters hold only what happens after creation. A null
  // counter means no listener is attached.
  ProbeScreen& Screen(bool canvasEnabled, int* opened = nullptr, int* closed = nullptr) {
    auto& g = CreateObject("screen");
    g.AddComponent<engine::RectTransform>();
    g.AddComponent<engine::Canvas>().SetEnabled(canvasEnabled);
    auto& s = g.AddComponent<ProbeScreen>();
    if (opened) s.Opened.AddListener([opened] { ++*opened; });
    if (closed) s.Closed.AddListener([closed] { ++*closed; });
    return s;
  }
};

// Repeated calls must be harmless: opening an open screen or closing a closed one leaves the
// counters as they were.
TEST(CanvasScreenTest, StartsAsItsCanvasAndOpensAndClosesOnce) {
  ScreenWorld w;
  int opened = 0, closed = 0;
  ProbeScreen& s = w.Screen(true, &opened, &closed);
  EXPECT_TRUE(s.openedAtCreate);  // the base creation step ran first
  s.Open();                       // already open: nothing
  EXPECT_EQ(opened, 0);
  s.Close();
  EXPECT_FALSE(s.IsOpened());
  EXPECT_FALSE(s.Canvas()->Enabled());
  EXPECT_EQ(closed, 1);
  s.Close();
  EXPECT_EQ(closed, 1);
  s.Open();
  EXPECT_TRUE(s.Canvas()->Enabled());
  EXPECT_EQ(opened, 1);

  // The counters carry over from the first screen, so the single real opening below takes opened
  // from 1 to 2 although SetOpened(true) is called twice.
  ProbeScreen& hidden = w.Screen(false, &opened, &closed);
  EXPECT_FALSE(hidden.IsOpened());
  hidden.Close();
  EXPECT_EQ(closed, 1);
  hidden.SetOpened(true);
  hidden.SetOpened(true);
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(hidden.Canvas()->Enabled());
}

// An event needs the canvas to change as well as the flag. Here the canvas is already on when
// Open() runs, so the flag turns true and the count stays 0; closing over a canvas that is already
// off mirrors this.
TEST(CanvasScreenTest, FlagAndCanvasOutOfStepRaiseNoEvent) {
  ScreenWorld w;
  int opened = 0, closed = 0;
  ProbeScreen& s = w.Screen(false, &opened, &closed);
  s.Canvas()->SetEnabled(true);  // changed behind the screen's back
  s.Open();
  EXPECT_TRUE(s.IsOpened());
  EXPECT_EQ(opened, 0);
  s.Canvas()->SetEnabled(false);
  s.Close();
  EXPECT_FALSE(s.IsOpened());
  EXPECT_EQ(closed, 0);
}

// Listeners added by method name must reach a screen both from a button and from another screen's
// event.
TEST(CanvasScreenTest, ConfiguredListenersAndButtonsReachScreens) {
  ScreenWorld w;
  ProbeScreen& menu = w.Screen(true);
  ProbeScreen& pause = w.Screen(false);
  // In data: the menu's Opened closes the pause screen, a button opens the pause screen.
  menu.Opened.AddConfiguredCall(&pause, "Close");
  auto& b = w.CreateObject("button", &menu.transform());
  b.AddComponent<engine::RectTransform>();
  auto& button = b.AddComponent<engine::Button>();
  button.onClick.AddConfiguredCall(&pause, "Open");
  button.Click();
  EXPECT_TRUE(pause.IsOpened());
  // The menu starts open, so it has to close first; Open() on an open screen raises no Opened, and
  // the pause screen would stay open.
  menu.Close();
  menu.Open();
  EXPECT_FALSE(pause.IsOpened());
}

// A screen without a canvas must survive Open(): the log names the object, so the message can be
// traced to it, and Canvas() returns null.
TEST(CanvasScreenTest, MissingCanvasIsLoggedAndTheScreenStaysClosed) {
  ScreenWorld w;
  testing_support::LogCapture log;
  auto& g = w.CreateObject("bare");
  auto& s = g.AddComponent<ProbeScreen>();
  EXPECT_FALSE(s.IsOpened());
  s.Open();
  EXPECT_TRUE(log.Contains("bare"));
  EXPECT_EQ(s.Canvas(), nullptr);
}

// The caller's handle is the cache. While it points to a living component the lookup returns that
// one, even after a second canvas is added; a null or dead handle triggers a new search.
TEST(GetComponentLazyTest, CachesAndLooksAgainOnceTheComponentIsGone) {
  ScreenWorld w;
  auto& g = w.CreateObject("g");
  auto& probe = g.AddComponent<engine::LayoutElement>();
  engine::Handle<engine::Canvas> field;
  EXPECT_EQ(GetComponentLazyExtension::GetComponentLazy(probe, field), nullptr);
  auto& first = g.AddComponent<engine::Canvas>();
  EXPECT_EQ(GetComponentLazyExtension::GetComponentLazy(probe, field), &first);
  auto& second = g.AddComponent<engine::Canvas>();
  EXPECT_EQ(GetComponentLazyExtension::GetComponentLazy(probe, field), &first);  // cached
  w.Destroy(first);
  // Let a frame pass so that the destruction is complete before the handle is tested again.
  w.Frame();
  EXPECT_EQ(GetComponentLazyExtension::GetComponentLazy(probe, field), &second);
}

// The content is 800 high in a view of 200, which leaves 600 to scroll. At the bottom it spans 0
// to 800 on screen, at the top -600 to 200, so its lower or upper edge meets the view's edge.
TEST(ScrollRectExtensionsTest, TopAndBottom) {
  ScreenWorld w;
  auto& canvas = w.CreateObject("canvas");
  canvas.AddComponent<engine::RectTransform>();
  canvas.AddComponent<engine::Canvas>();
  auto& view = w.CreateObject("view", &canvas.transform());
  view.AddComponent<engine::RectTransform>().Place({0, 0}, {0, 0}, {200, 200});
  auto& content = w.CreateObject("content", &view.transform());
  auto& cr = content.AddComponent<engine::RectTransform>();
  cr.Place({0, 1}, {0, 0}, {200, 800});
  // Pivot and anchor both sit at the top left, so the content hangs down from the view's upper
  // edge.
  cr.pivot = {0, 1};
  auto& scroll = view.AddComponent<engine::ScrollRect>();
  scroll.SetContent(&cr);
  ScrollRectExtensions::ScrollToBottom(scroll);
  EXPECT_EQ(scroll.NormalizedPosition(), glm::vec2(0, 0));
  EXPECT_FLOAT_EQ(cr.ScreenRect().min.y, 0);
  ScrollRectExtensions::ScrollToTop(scroll);
  EXPECT_EQ(scroll.NormalizedPosition(), glm::vec2(0, 1));
  EXPECT_FLOAT_EQ(cr.ScreenRect().Max().y, 200);
}

}  // namespace
