/*
 * Tests scrolling, paged scrolling and tweens in a headless world whose time moves on as the tests
 * run frames, either directly or through Tap and Drag. MakeColumn and MakePages build the views,
 * which the scroll tests move by code or by pointer and then read back as screen rectangles. The
 * tween tests count frames of 0.02 s, so a tween of 0.2 s ends on the tenth. Coroutines that await
 * a tween set a stage variable to 1 before the wait and 2 after it, which shows whether the tween
 * has let them go on.
 */
#include <gtest/gtest.h>

#include "engine/core/Task.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Tween.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine;
using ui_test::UiWorld;

namespace {

// A vertical scroll view: a 400-high viewport over a content column of `lines` 100-high rows.
struct Column {
  // Plain pointers to what MakeColumn built in the world; they own nothing and must not be used
  // after that world is gone.
  GameObject* view;
  GameObject* content;
  ScrollRect* scroll;
};
Column MakeColumn(UiWorld& w, int lines) {
  auto& view = w.ImageElement("view", {20, 100}, {500, 400});
  view.AddComponent<RectMask>();
  auto& content = w.Element("content", {0, 0}, {0, 0}, &view);
  auto& cr = *content.GetComponent<RectTransform>();
  // Pinned to the viewport's top edge and as wide as the viewport, so the height set by the fitter
  // extends the content downwards and the first line stays at the top.
  cr.anchorMin = {0, 1};
  cr.anchorMax = {1, 1};
  cr.pivot = {0.5f, 1};
  cr.sizeDelta = {0, 0};
  auto& group = content.AddComponent<VerticalLayoutGroup>();
  group.spacing = 0;
  content.AddComponent<ContentSizeFitter>();
  for (int i = 0; i < lines; ++i) {
    auto& line = w.ImageElement("line" + std::to_string(i), {0, 0}, {10, 10}, &content);
    // The preferred height wins over the 10 given above, and with no spacing the content is
    // exactly 100 * lines high.
    line.AddComponent<LayoutElement>().preferredHeight = 100;
  }
  auto& scroll = view.AddComponent<ScrollRect>();
  scroll.SetContent(&cr);
  return {&view, &content, &scroll};
}

TEST(ScrollRectTest, NormalisedPositionMovesTheContentWithinTheViewport) {
  UiWorld w;
  Column c = MakeColumn(w, 10);  // 1000 high in a 400 viewport
  auto& cr = *c.content->GetComponent<RectTransform>();
  EXPECT_FLOAT_EQ(c.scroll->VerticalNormalizedPosition(), 1);  // starts at the top
  EXPECT_FLOAT_EQ(cr.ScreenRect().size.y, 1000);

  c.scroll->SetVerticalNormalizedPosition(0);  // bottom: content bottom on viewport bottom
  EXPECT_FLOAT_EQ(cr.ScreenRect().min.y, 100);
  c.scroll->SetNormalizedPosition({0, 1});  // top: content top on viewport top
  EXPECT_FLOAT_EQ(cr.ScreenRect().Max().y, 500);
  // The content can travel 1000 - 400 = 600, so half way leaves its bottom 300 below the
  // viewport's bottom edge at 100.
  c.scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(cr.ScreenRect().min.y, 100 - 300);

  // Dragging up shows lower lines and stops at the bottom.
  w.Drag({200, 300}, {200, 1200});
  // From the middle only 300 are left to travel, so the drag of 900 is cut off at the bottom.
  EXPECT_FLOAT_EQ(c.scroll->VerticalNormalizedPosition(), 0);

  // A line added now counts at once: the bottom is still the bottom after re-setting it.
  auto& extra = w.ImageElement("extra", {0, 0}, {10, 10}, c.content);
  extra.AddComponent<LayoutElement>().preferredHeight = 100;
  c.scroll->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(cr.ScreenRect().size.y, 1100);
  EXPECT_FLOAT_EQ(extra.GetComponent<RectTransform>()->ScreenRect().min.y, 100);
}

TEST(ScrollRectTest, LinesOutsideTheViewportTakeNoPresses) {
  UiWorld w;
  Column c = MakeColumn(w, 10);
  int clicks = 0;
  auto* line5 = c.content->transform().GetChild(5).gameObject().GetComponent<Image>();
  line5->gameObject().AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
  w.Frame();
  // Line 5 sits 500..600 below the content top: under the viewport, below the screen area.
  const glm::vec2 where = line5->Rect()->ScreenRect().Center();
  EXPECT_LT(where.y, 100);
  w.Tap(where);
  EXPECT_EQ(clicks, 0);
  c.scroll->SetVerticalNormalizedPosition(0.5f);  // now lines 3..6 show
  w.Tap(line5->Rect()->ScreenRect().Center());
  EXPECT_EQ(clicks, 1);
}

TEST(ScrollRectTest, ContentThatFitsKeepsTheSetPosition) {
  UiWorld w;
  Column c = MakeColumn(w, 2);  // 200 in 400: nothing to scroll
  int changes = 0;
  // Added after MakeColumn, so only the call below is counted: the new position is stored and
  // reported even though the content has no room to move.
  c.scroll->onValueChanged.AddListener([&](glm::vec2) { ++changes; });
  c.scroll->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(c.scroll->VerticalNormalizedPosition(), 0);
  EXPECT_FLOAT_EQ(c.content->GetComponent<RectTransform>()->ScreenRect().Max().y, 500);  // did not move
  EXPECT_EQ(changes, 1);
}

// A paged view: the scroll view, its content, the pagination row and the two templates.
struct Pages {
  GameObject* view;
  PagedScrollView* paged;
  DynamicContent* dynamic;
  GameObject* pageTemplate;
  RectTransform* pagination;
};
Pages MakePages(UiWorld& w) {
  auto& view = w.ImageElement("pages", {20, 200}, {500, 600});
  view.AddComponent<RectMask>();
  auto& content = w.Element("content", {0, 0}, {0, 0}, &view);
  auto& scroll = view.AddComponent<ScrollRect>();
  // The content must be set before pages are appended; AppendPanel throws without it.
  scroll.SetContent(content.GetComponent<RectTransform>());
  auto& pagination = w.Element("pagination", {20, 100}, {500, 50});
  pagination.AddComponent<ToggleGroup>();
  auto& pageTemplate = w.CreateTemplate("pageTemplate");
  pageTemplate.AddComponent<RectTransform>();
  pageTemplate.AddComponent<Image>();
  auto& toggleTemplate = w.CreateTemplate("toggleTemplate");
  toggleTemplate.AddComponent<RectTransform>().sizeDelta = {30, 30};
  toggleTemplate.AddComponent<Image>();
  // The group lives outside the template, so the toggles made from it all join this one group and
  // a single page is marked at a time.
  toggleTemplate.AddComponent<Toggle>().SetGroup(pagination.GetComponent<ToggleGroup>());
  auto& paged = view.AddComponent<PagedScrollView>();
  paged.SetPagination(pagination.GetComponent<RectTransform>());
  auto& dynamic = view.AddComponent<DynamicContent>();
  dynamic.SetToggleTemplate(&toggleTemplate);
  return {&view, &paged, &dynamic, &pageTemplate, pagination.GetComponent<RectTransform>()};
}

// Reads the toggles in child order, which is page order. Each child of the pagination row must
// carry a Toggle.
std::vector<bool> ToggleStates(RectTransform* pagination) {
  std::vector<bool> out;
  for (Transform* t : pagination->transform().Children()) out.push_back(t->gameObject().GetComponent<Toggle>()->IsOn());
  return out;
}

TEST(PagedScrollViewTest, AppendedPagesGetTogglesAndSnap) {
  UiWorld w;
  Pages p = MakePages(w);
  EXPECT_EQ(p.paged->PageCount(), 0);
  std::vector<GameObject*> pages;
  for (int i = 0; i < 3; ++i) pages.push_back(&p.dynamic->AppendPanel(*p.pageTemplate));
  EXPECT_EQ(p.paged->PageCount(), 3);
  EXPECT_EQ(pages[2]->transform().Parent(), &p.paged->GetComponent<ScrollRect>()->Content()->transform());
  EXPECT_FALSE(pages[0]->IsTemplate());
  EXPECT_EQ(ToggleStates(p.pagination), (std::vector<bool>{true, false, false}));
  // Each page is one viewport wide, side by side.
  EXPECT_FLOAT_EQ(pages[1]->GetComponent<RectTransform>()->ScreenRect().min.x, 20 + 500);
  EXPECT_FLOAT_EQ(pages[1]->GetComponent<RectTransform>()->ScreenRect().size.x, 500);

  std::vector<int> changes;
  p.paged->onPageChanged.AddListener([&](std::int32_t page) { changes.push_back(page); });
  // Two pages on means the content moves 2 * 500 to the left, which brings page 2 to the view's
  // left edge at x 20.
  p.paged->GoToPage(2);
  w.Frames(60);
  EXPECT_EQ(p.paged->CurrentPage(), 2);
  EXPECT_FLOAT_EQ(pages[2]->GetComponent<RectTransform>()->ScreenRect().min.x, 20);
  EXPECT_EQ(ToggleStates(p.pagination), (std::vector<bool>{false, false, true}));

  // Tapping the first pagination toggle scrolls back.
  w.Tap(p.pagination->transform().GetChild(0).gameObject().GetComponent<RectTransform>()->ScreenRect().Center());
  w.Frames(60);
  EXPECT_EQ(p.paged->CurrentPage(), 0);
  EXPECT_FLOAT_EQ(pages[0]->GetComponent<RectTransform>()->ScreenRect().min.x, 20);
  // One entry for each move, holding the page arrived at: going from 0 to 2 does not report page 1
  // on the way.
  EXPECT_EQ(changes, (std::vector<int>{2, 0}));

  // A swipe to the left of a fifth of a page turns one page; out-of-range requests clamp.
  w.Drag({400, 500}, {300, 500});
  w.Frames(60);
  EXPECT_EQ(p.paged->CurrentPage(), 1);
  // Clamped to the last of the three pages, index 2, and read back without running a frame.
  p.paged->GoToPage(7, true);
  EXPECT_EQ(p.paged->CurrentPage(), 2);
}

TEST(PagedScrollViewTest, AppendingWithoutContentIsAnError) {
  UiWorld w;
  auto& view = w.ImageElement("pages", {0, 0}, {100, 100});
  // The ScrollRect is present but SetContent is never called on it, so there is no parent for a
  // new page.
  view.AddComponent<ScrollRect>();
  auto& dynamic = view.AddComponent<DynamicContent>();
  auto& templ = w.CreateTemplate("t");
  EXPECT_THROW(dynamic.AppendPanel(templ), std::logic_error);
}

// Runs up to the wait as soon as it is called, so stage is 1 when the call returns. The handle is
// taken by value and lives in the coroutine frame, which lets a caller pass a temporary; stage is
// a reference and must outlive the wait.
engine::Task<void> AwaitTween(TweenHandle t, int& stage) {
  stage = 1;
  co_await t->Completion();
  stage = 2;
}

TEST(TweenTest, ScaleReachesItsValueOnTimeAndCompletesOnce) {
  UiWorld w;
  auto& g = w.CreateObject("popup");
  g.transform().SetLocalScale(glm::vec3(0));
  auto t = TweenScale(g.transform(), 1.0f, 0.2f);
  int completions = 0, stage = 0;
  t->OnComplete([&] { ++completions; });
  auto task = AwaitTween(t, stage);
  EXPECT_EQ(stage, 1);
  w.Frames(5);
  const float half = g.transform().LocalScale().x;
  EXPECT_GT(half, 0.5f);  // eases out: past the middle at half time
  EXPECT_LT(half, 1.0f);
  EXPECT_EQ(g.transform().LocalScale().y, half);
  w.Frames(5);  // 10 frames of 0.02 s
  // Compared exactly: the last step sets the target itself, with no rounding left over from the
  // easing.
  EXPECT_EQ(g.transform().LocalScale(), glm::vec3(1));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(stage, 2);
  EXPECT_TRUE(task.IsCompleted());
  w.Frames(5);
  EXPECT_EQ(completions, 1);
  // A callback added after the end runs at once.
  t->OnComplete([&] { ++completions; });
  EXPECT_EQ(completions, 2);
}

TEST(TweenTest, PunchShakesAndReturnsToTheStartScale) {
  UiWorld w;
  auto& g = w.CreateObject("popup");
  auto t = PunchScale(g.transform(), {0.1f, 0.1f, 0.1f}, 0.5f, 2, 1);
  float maxS = 1, minS = 1;
  // 24 frames are 0.48 s, one short of the end, so the tween must still be active after the loop.
  // Both extremes start at 1 and record how far the scale swings to either side.
  for (int i = 0; i < 24; ++i) {
    w.Frame();
    maxS = std::max(maxS, g.transform().LocalScale().x);
    minS = std::min(minS, g.transform().LocalScale().x);
  }
  EXPECT_TRUE(t->IsActive());
  w.Frame();  // 25 frames: 0.5 s
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(g.transform().LocalScale(), glm::vec3(1));
  EXPECT_GT(maxS, 1.05f);
  EXPECT_LE(maxS, 1.1f);
  EXPECT_LT(minS, 0.97f);  // elasticity 1 swings back past the start
}

TEST(TweenTest, KilledOrOrphanedTweensReleaseTheirAwaiters) {
  UiWorld w;
  auto& g = w.CreateObject("a");
  auto t = TweenScale(g.transform(), 2.0f, 1.0f);
  int stage = 0, completions = 0;
  t->OnComplete([&] { ++completions; });
  auto task = AwaitTween(t, stage);
  w.Frames(3);
  // Ends the wait at once, without a frame, but skips the completion callbacks and leaves the
  // scale where it had got to after 0.06 s.
  t->Kill();
  EXPECT_EQ(stage, 2);
  EXPECT_EQ(completions, 0);
  EXPECT_LT(g.transform().LocalScale().x, 2.0f);

  auto t2 = TweenScale(g.transform(), 3.0f, 1.0f);
  // With true the tween jumps to its end value before it stops.
  t2->Kill(true);
  EXPECT_EQ(g.transform().LocalScale().x, 3.0f);

  auto& h = w.CreateObject("b");
  auto t3 = TweenScale(h.transform(), 2.0f, 1.0f);
  int stage3 = 0;
  auto task3 = AwaitTween(t3, stage3);
  // Destroying the target ends its tween within the next frames, and the awaiter goes on instead
  // of waiting for good. The handle t3 can still be queried afterwards.
  w.Destroy(h);
  w.Frames(2);
  EXPECT_EQ(stage3, 2);
  EXPECT_FALSE(t3->IsActive());
}

// Has no behaviour of its own; it is there to own the routine, so that destroying its object stops
// the routine.
struct TweenOwner : Component {};
engine::Routine AwaitTweenInRoutine(TweenHandle t, int& stage) {
  stage = 1;
  co_await t->Completion();
  stage = 2;
}

// A routine stopped while it awaits a tween is never resumed by it; one left alone finishes
// and frees its slot; a task still awaiting a tween when its world goes is cancelled.
TEST(TweenTest, AwaitersStoppedOrOutlivedByTheirTweenAreLeftAlone) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "owner destroyed while waiting" : "left alone");
    UiWorld w;
    auto& g = w.CreateObject("popup");
    auto& owner = w.CreateObject("owner").AddComponent<TweenOwner>();
    auto t = TweenScale(g.transform(), 2.0f, 0.1f);
    int stage = 0;
    RoutineHandle h = owner.StartRoutine(AwaitTweenInRoutine(t, stage));
    EXPECT_EQ(stage, 1);
    // The tween belongs to the other object, so it still runs to its end after 0.1 s, or 5 frames,
    // and finds its awaiter gone: stage stays 1.
    if (stop) w.DestroyImmediate(owner.gameObject());
    w.Frames(10);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(stage, stop ? 1 : 2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(w.routines().RunningCount(), 0u);
  }
  // Declared outside the block because both are read after the world has been destroyed.
  engine::Task<void> task;
  int stage = 0;
  {
    UiWorld w;
    auto& g = w.CreateObject("popup");
    // 10 s against two frames of 0.02 s: the tween is far from done when the world goes.
    task = AwaitTween(TweenScale(g.transform(), 2.0f, 10.0f), stage);
    w.Frames(2);
  }
  EXPECT_EQ(stage, 1);
  EXPECT_TRUE(task.IsCancelled());
}

TEST(TweenTest, TweensStopWithScaledTimeUnlessUnscaled) {
  UiWorld w;
  auto& g = w.CreateObject("a");
  g.transform().SetLocalScale(glm::vec3(0));
  auto scaled = TweenScale(g.transform(), 1.0f, 0.1f);
  auto& h = w.CreateObject("b");
  h.transform().SetLocalScale(glm::vec3(0));
  auto real = TweenScale(h.transform(), 1.0f, 0.1f);
  real->SetUnscaled(true);
  // Stops scaled time after both tweens have started, so the first stays at exactly 0 while the
  // unscaled one reaches its end.
  w.time().SetTimeScale(0);
  w.Frames(10);
  EXPECT_EQ(g.transform().LocalScale().x, 0);
  EXPECT_EQ(h.transform().LocalScale().x, 1);
}

TEST(TweenTest, WithoutTheTweenSystemStartingATweenIsAnError) {
  // Unlike UiWorld, this world never calls InstallUi, so nothing would advance a tween; starting
  // one throws instead.
  testing_support::TestWorld w;
  auto& g = w.CreateObject("a");
  EXPECT_THROW(TweenScale(g.transform(), 1, 1), std::logic_error);
}

}  // namespace
