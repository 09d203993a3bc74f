/*
 * Checks a tap button through pointer input: the world lays it over the lower half of a canvas, a
 * press goes in as a down and an up at one pixel, and the next frame delivers it to the
 * subscribers of ButtonTapped.
 */
#include "game/movement/TappingButton.h"

#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TestWorld.h"

namespace {

struct TapWorld : testing_support::TestWorld {
  engine::UiSystem& ui = engine::InstallUi(*this);
  engine::GameObject& canvas = CreateObject("Canvas");
  engine::GameObject& element = CreateObject("Tap area", &canvas.transform());
  TappingButton* button = nullptr;

  TapWorld() {
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::Canvas>();
    auto& rect = element.AddComponent<engine::RectTransform>();
    rect.Place({0, 0}, {0, 0}, {540, 480});  // the lower half of the 540 x 960 screen
    button = &element.AddComponent<TappingButton>();
    button->SetColor({0, 0, 0, 0});
  }
  // Screen pixels, origin at the top-left.
  void Press(glm::vec2 p) {
    // Both events go in before the single frame, so a whole press is handled in one step and must
    // still count as one tap.
    input().PointerDown(p);
    input().PointerUp(p);
    Frame();
  }
};

TEST(TappingButtonTest, EveryPressOnTheElementRaisesOneTap) {
  TapWorld w;
  int taps = 0;
  w.button->ButtonTapped.Subscribe([&] { ++taps; });
  w.Press({270, 900});
  w.Press({10, 700});
  EXPECT_EQ(taps, 2);
  w.Press({270, 100});  // above the element
  EXPECT_EQ(taps, 2);
}

TEST(TappingButtonTest, APressWithoutSubscribersDoesNothing) {
  TapWorld w;
  EXPECT_NO_THROW(w.Press({270, 900}));
  EXPECT_NO_THROW(w.button->PointerDownHandle());
}

}  // namespace
