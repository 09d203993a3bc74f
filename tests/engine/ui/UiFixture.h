#pragma once
// A headless world with the user-interface systems and helpers to build widgets.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TestWorld.h"

namespace ui_test {

struct UiWorld : testing_support::TestWorld {
  engine::UiSystem& ui = engine::InstallUi(*this);
  engine::GameObject& canvasObject = MakeCanvas("Canvas");

  engine::GameObject& MakeCanvas(const std::string& name, int order = 0) {
    auto& g = CreateObject(name);
    g.AddComponent<engine::RectTransform>();
    g.AddComponent<engine::Canvas>().sortingOrder = order;
    return g;
  }
  // An element placed by its lower-left corner and size in canvas units (540 x 960 screen).
  engine::GameObject& Element(const std::string& name, glm::vec2 min, glm::vec2 size, engine::GameObject* parent = nullptr) {
    auto& g = CreateObject(name, &(parent ? *parent : canvasObject).transform());
    auto& r = g.AddComponent<engine::RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.anchoredPosition = min;
    r.sizeDelta = size;
    return g;
  }
  engine::GameObject& ImageElement(const std::string& name, glm::vec2 min, glm::vec2 size, engine::GameObject* parent = nullptr) {
    auto& g = Element(name, min, size, parent);
    g.AddComponent<engine::Image>();
    return g;
  }
  // Pointer events use screen pixels with the origin at the top-left.
  void Tap(glm::vec2 canvasPoint) {
    const glm::vec2 p{canvasPoint.x, ui.ScreenSize().y - canvasPoint.y};
    input().PointerDown(p);
    input().PointerUp(p);
    Frame();
  }
  void Drag(glm::vec2 from, glm::vec2 to, int steps = 5) {
    const float h = ui.ScreenSize().y;
    input().PointerDown({from.x, h - from.y});
    Frame();
    for (int i = 1; i <= steps; ++i) {
      const glm::vec2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
      input().Pointer({engine::PointerEvent::Kind::Move, {p.x, h - p.y}, 0});
      Frame();
    }
    input().PointerUp({to.x, h - to.y});
    Frame();
  }
};

}  // namespace ui_test
