#include <gtest/gtest.h>

#include "engine/ui/InputField.h"
#include "engine/ui/MethodTable.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiComponents.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine;
using ui_test::UiWorld;

namespace {

struct Counter : Component {
  int calls = 0;
  void Hit() { ++calls; }
};

TEST(RectTransformTest, AnchorsPivotAndScaleGiveTheScreenRect) {
  UiWorld w;
  auto& panel = w.Element("panel", {0, 0}, {0, 0});
  auto& pr = *panel.GetComponent<RectTransform>();
  pr.anchorMin = {0.5f, 0};
  pr.anchorMax = {1, 0.5f};  // right half of the lower half: 270 x 480 at (270, 0)
  pr.sizeDelta = {-20, 0};
  pr.pivot = {0.5f, 0.5f};
  EXPECT_EQ(pr.ScreenRect().min, glm::vec2(280, 0));
  EXPECT_EQ(pr.ScreenRect().size, glm::vec2(250, 480));

  auto& child = w.Element("child", {0, 0}, {50, 40}, &panel);
  auto& cr = *child.GetComponent<RectTransform>();
  cr.Place({1, 1}, {-10, -10}, {50, 40});  // top-right corner, 10 in
  EXPECT_EQ(cr.ScreenRect().min, glm::vec2(280 + 250 - 10 - 50, 480 - 10 - 40));

  // Scaling the panel about its centre scales the child with it.
  panel.transform().SetLocalScale({0.5f, 0.5f, 1});
  EXPECT_EQ(pr.ScreenRect().size, glm::vec2(125, 240));
  const glm::vec2 centre(280 + 125, 240);
  EXPECT_EQ(cr.ScreenRect().min, centre + (glm::vec2(470, 430) - centre) * 0.5f);
  EXPECT_EQ(cr.ScreenRect().size, glm::vec2(25, 20));
}

TEST(RectTransformTest, CanvasFollowsTheScreenSize) {
  UiWorld w;
  auto& full = w.Element("full", {0, 0}, {0, 0});
  full.GetComponent<RectTransform>()->Stretch();
  auto& box = w.Element("box", {10, 20}, {100, 50});
  w.ui.SetScreenSize({1080, 1920});  // twice the reference: everything doubles
  EXPECT_EQ(full.GetComponent<RectTransform>()->ScreenRect().size, glm::vec2(1080, 1920));
  EXPECT_EQ(box.GetComponent<RectTransform>()->ScreenRect().min, glm::vec2(20, 40));
  w.ui.SetScreenSize({1080, 960});  // wider: height decides, the stretched panel widens
  EXPECT_EQ(full.GetComponent<RectTransform>()->ScreenRect().size, glm::vec2(1080, 960));
  EXPECT_EQ(box.GetComponent<RectTransform>()->ScreenRect().size, glm::vec2(100, 50));
}

TEST(PointerRoutingTest, APressReachesOnlyTheTopMostButton) {
  UiWorld w;
  auto& back = w.ImageElement("back", {0, 0}, {300, 300});
  auto& front = w.ImageElement("front", {100, 100}, {300, 300});  // later sibling: on top
  auto& b1 = back.AddComponent<Button>();
  auto& b2 = front.AddComponent<Button>();
  int backClicks = 0, frontClicks = 0;
  b1.onClick.AddListener([&] { ++backClicks; });
  b2.onClick.AddListener([&] { ++frontClicks; });

  w.Tap({150, 150});  // both cover it
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 0);
  w.Tap({50, 50});  // only the back one
  EXPECT_EQ(backClicks, 1);
  w.Tap({500, 900});  // nothing there
  EXPECT_EQ(backClicks + frontClicks, 2);

  // A graphic that takes no presses lets them through; so does a hidden canvas.
  front.GetComponent<Image>()->SetRaycastTarget(false);
  w.Tap({150, 150});
  EXPECT_EQ(backClicks, 2);
  auto& overlay = w.MakeCanvas("Overlay", 5);
  auto& cover = w.ImageElement("cover", {0, 0}, {540, 960}, &overlay);
  auto& coverButton = cover.AddComponent<Button>();
  int coverClicks = 0;
  coverButton.onClick.AddListener([&] { ++coverClicks; });
  w.Tap({150, 150});
  EXPECT_EQ(coverClicks, 1);
  EXPECT_EQ(backClicks, 2);
  overlay.GetComponent<Canvas>()->SetEnabled(false);
  w.Tap({150, 150});
  EXPECT_EQ(coverClicks, 1);
  EXPECT_EQ(backClicks, 3);
}

// A canvas nested in another draws above all of that canvas's other content, whatever comes
// after it in the hierarchy (a popup on a grid's first cell over the cells after it), and a
// press there reaches it; nested canvases among themselves go by their order.
TEST(PointerRoutingTest, ANestedCanvasDrawsAndTakesPressesAboveItsLaterSiblings) {
  ui_test::UiWorld w;
  auto& first = w.ImageElement("First cell", {0, 0}, {100, 100});
  auto& popup = w.ImageElement("Popup", {50, 0}, {100, 50}, &first);
  popup.AddComponent<engine::Canvas>().sortingOrder = 70;
  auto& low = w.ImageElement("Low popup", {0, 0}, {100, 50}, &first);
  low.AddComponent<engine::Canvas>().sortingOrder = 10;
  w.ImageElement("Second cell", {100, 0}, {100, 100});
  w.Frame();
  std::vector<std::string> order;
  for (const engine::UiDrawItem& item : w.ui.DrawList(w)) order.push_back(item.graphic->gameObject().Name());
  EXPECT_EQ(order, (std::vector<std::string>{"First cell", "Second cell", "Low popup", "Popup"}));
  EXPECT_EQ(&w.ui.Raycast(w, {120, 20})->gameObject(), &popup);
}

TEST(PointerRoutingTest, ClickNeedsReleaseOverTheSameButtonAndNoDrag) {
  UiWorld w;
  auto& a = w.ImageElement("a", {0, 0}, {200, 200});
  auto& b = w.ImageElement("b", {300, 0}, {200, 200});
  int aClicks = 0;
  a.AddComponent<Button>().onClick.AddListener([&] { ++aClicks; });
  b.AddComponent<Button>();
  w.Drag({100, 100}, {400, 100});     // pressed on a, released on b
  w.Drag({100, 100}, {100, 105}, 1);  // moved less than the drag threshold: still a click
  EXPECT_EQ(aClicks, 1);

  // Held down, the button's graphic darkens; released, it is itself again.
  w.input().PointerDown({100, 960 - 100});  // screen pixels from the top
  w.Frame();
  EXPECT_LT(a.GetComponent<Image>()->DrawColor().r, 1.0f);
  EXPECT_EQ(a.GetComponent<Image>()->Color(), glm::vec4(1));  // the designed colour stays
  w.input().PointerUp({100, 960 - 100});
  w.Frame();
  EXPECT_EQ(a.GetComponent<Image>()->DrawColor(), glm::vec4(1));
  EXPECT_EQ(aClicks, 2);
  aClicks = 1;

  // A press on a child goes up to the nearest handler: the button's label takes it.
  auto& label = w.Element("label", {10, 10}, {50, 50}, &a);
  label.AddComponent<TextLabel>().SetRaycastTarget(true);
  w.Tap({20, 20});
  EXPECT_EQ(aClicks, 2);

  // Not interactable, or disabled: nothing.
  a.GetComponent<Button>()->SetInteractable(false);
  w.Tap({100, 100});
  a.GetComponent<Button>()->SetInteractable(true);
  a.GetComponent<Button>()->SetEnabled(false);
  a.GetComponent<Button>()->Click();
  EXPECT_EQ(aClicks, 2);
}

TEST(PointerRoutingTest, PressesOnTheGameAreaReachItsTriggerAtOnce) {
  UiWorld w;
  // The game area: a full-screen, see-through graphic at the back that fires on press.
  auto& area = w.ImageElement("tap area", {0, 0}, {540, 960});
  area.GetComponent<Image>()->SetColor({0, 0, 0, 0});
  int taps = 0, clicks = 0;
  area.AddComponent<PointerDownTrigger>().onPointerDown.AddListener([&] { ++taps; });
  auto& pause = w.ImageElement("pause", {440, 860}, {100, 100});
  pause.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });

  w.input().PointerDown({270, 480});
  w.Frame();
  EXPECT_EQ(taps, 1);  // on the press, not on the release
  w.input().PointerUp({270, 480});
  w.Frame();
  w.Tap({490, 910});  // the pause button covers the area there
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(clicks, 1);
  // Two fingers at once are two presses.
  w.input().PointerDown({100, 100}, 1);
  w.input().PointerDown({200, 200}, 2);
  w.Frame();
  EXPECT_EQ(taps, 3);
}

TEST(ButtonTest, ListenersAddedAndRemovedInCode) {
  UiWorld w;
  auto& g = w.ImageElement("b", {0, 0}, {100, 100});
  auto& button = g.AddComponent<Button>();
  auto& counter = g.AddComponent<Counter>();
  int free = 0;
  button.onClick.AddListener(&counter, &Counter::Hit);
  const auto id = button.onClick.AddListener([&] { ++free; });
  button.Click();
  button.onClick.RemoveListener(&counter, &Counter::Hit);
  button.Click();
  button.onClick.RemoveListener(id);
  button.Click();
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(free, 2);
}

TEST(ButtonTest, ConfiguredListenersResolveByNameAndFollowCopies) {
  UiWorld w;
  RegisterUiComponents();
  MethodTable::Instance().Register<Counter>("Hit", &Counter::Hit);
  TypeRegistry::Instance().Register<Counter>("TestCounter");
  auto& g = w.ImageElement("b", {0, 0}, {100, 100});
  auto& button = g.AddComponent<Button>();
  auto& counter = g.AddComponent<Counter>();
  button.onClick.AddConfiguredCall(&counter, "Hit");
  button.onClick.AddConfiguredCall(&counter, "NoSuchMethod");
  testing_support::LogCapture log;
  w.Tap({50, 50});
  EXPECT_EQ(counter.calls, 1);
  EXPECT_TRUE(log.Contains("NoSuchMethod"));

  // The copy's configured call targets the copy's counter, not the original's.
  auto& copy = w.Instantiate(g, w.canvasObject.transform());
  copy.GetComponent<Button>()->Click();
  EXPECT_EQ(copy.GetComponent<Counter>()->calls, 1);
  EXPECT_EQ(counter.calls, 1);
}

TEST(ToggleTest, NotifiesOnChangeOnlyAndGroupsKeepOneOn) {
  UiWorld w;
  auto& groupObject = w.Element("group", {0, 0}, {540, 100});
  auto& group = groupObject.AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> log;
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(i) * 100.0f;
    auto& t = w.ImageElement("t" + std::to_string(i), {x, 0}, {80, 80}, &groupObject).AddComponent<Toggle>();
    t.SetGroup(&group);
    t.onValueChanged.AddListener([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(&t);
  }
  toggles[0]->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(log.empty());
  toggles[0]->SetIsOn(true);  // no change, no notification
  EXPECT_TRUE(log.empty());
  w.Tap({140, 40});  // toggle 1
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "1+"}));
  EXPECT_FALSE(toggles[0]->IsOn());
  w.Tap({140, 40});  // the group forbids switching the last one off
  EXPECT_TRUE(toggles[1]->IsOn());
  EXPECT_EQ(log.size(), 2u);
  group.allowSwitchOff = true;
  w.Tap({140, 40});
  EXPECT_FALSE(toggles[1]->IsOn());
  EXPECT_EQ(log.back(), "1-");

  // The check mark follows the value.
  auto& mark = w.ImageElement("mark", {0, 0}, {10, 10});
  toggles[2]->SetGraphic(mark.GetComponent<Image>());
  EXPECT_FALSE(mark.GetComponent<Image>()->Enabled());
  toggles[2]->SetIsOn(true);
  EXPECT_TRUE(mark.GetComponent<Image>()->Enabled());
}

TEST(SliderTest, ValueIsClampedRoundedAndSetByThePointer) {
  UiWorld w;
  auto& g = w.ImageElement("slider", {20, 100}, {500, 40});
  auto& s = g.AddComponent<Slider>();
  std::vector<float> seen;
  s.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  s.SetRange(0, 10);
  s.SetValue(12);
  EXPECT_EQ(s.Value(), 10);
  s.SetWholeNumbers(true);
  s.SetValue(3.4f);
  EXPECT_EQ(s.Value(), 3);
  s.SetValueWithoutNotify(7);
  w.Tap({20 + 250, 120});  // the middle
  EXPECT_EQ(s.Value(), 5);
  EXPECT_EQ(seen, (std::vector<float>{10, 3, 5}));
}

TEST(InputFieldTest, TypingSubmitAndSilentSet) {
  UiWorld w;
  auto& g = w.ImageElement("field", {0, 0}, {540, 60});
  auto& label = w.Element("text", {0, 0}, {540, 60}, &g).AddComponent<TextLabel>();
  auto& field = g.AddComponent<InputField>();
  field.SetTextComponent(&label);
  std::vector<std::string> submitted, changed;
  field.onSubmit.AddListener([&](const std::string& s) { submitted.push_back(s); });
  field.onValueChanged.AddListener([&](const std::string& s) { changed.push_back(s); });

  w.input().Type("ignored");  // not focused yet
  w.Frame();
  EXPECT_EQ(field.Text(), "");
  w.Tap({100, 30});
  EXPECT_TRUE(field.IsFocused());
  w.input().Type("signal Wim");
  w.Frame();
  w.input().TapKey(Key::Backspace);
  w.input().Type("n");
  w.Frame();
  EXPECT_EQ(field.Text(), "signal Win");
  EXPECT_EQ(label.Text(), "signal Win");
  w.input().TapKey(Key::Return);
  w.Frame();
  EXPECT_EQ(submitted, (std::vector<std::string>{"signal Win"}));
  EXPECT_FALSE(field.IsFocused());

  changed.clear();
  field.SetTextWithoutNotify("quiet");
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(label.Text(), "quiet");
  field.SetCharacterLimit(3);
  field.SetText("abcdef");
  EXPECT_EQ(field.Text(), "abc");
  EXPECT_EQ(changed, (std::vector<std::string>{"abc"}));

  // A press elsewhere ends editing.
  w.Tap({100, 30});
  w.Tap({100, 500});
  EXPECT_FALSE(field.IsFocused());
}

}  // namespace
