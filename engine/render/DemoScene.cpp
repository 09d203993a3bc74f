/*
 * Fills a world with a fixed test scene and returns pointers to the parts a caller may want to
 * drive. The camera and sun come first, then the solids and an unlit beam, then a canvas with a
 * title bar, a counter and a button. Parents are created before their children, because each
 * element is placed against its parent's transform. The button's click listener ties the two ends
 * together by rewriting the counter label.
 */
#include "engine/render/DemoScene.h"

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {

void Solid(World& w, const char* name, PrimitiveType type, glm::vec3 pos, glm::vec3 scale, glm::vec4 color, glm::vec3 euler = {}) {
  auto& g = w.CreateObject(name);
  g.transform().SetPosition(pos);
  g.transform().SetLocalScale(scale);
  g.transform().SetEulerAngles(euler);
  auto& r = g.AddComponent<MeshRenderer>();
  r.SetPrimitive(type);
  r.Material().color = color;
}

GameObject& UiElement(World& w, const char* name, Transform& parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
  auto& g = w.CreateObject(name, &parent);
  g.AddComponent<RectTransform>().Place(anchor, pos, size);
  return g;
}

TextLabel& Label(GameObject& g, const std::string& text, int size, glm::vec4 color) {
  auto& t = g.AddComponent<TextLabel>();
  t.SetText(text);
  t.SetFontSize(size);
  t.SetColor(color);
  return t;
}

}  // namespace

DemoScene BuildDemoScene(World& w) {
  DemoScene d;
  auto& cam = w.CreateObject("Main Camera");
  cam.transform().SetPosition({0, 4.5f, -9});
  // The camera stands at negative z and looks toward positive z, so objects with a larger z are
  // farther away.
  cam.transform().LookAt(glm::vec3(0, 0.8f, 0));
  cam.AddComponent<Camera>();
  auto& sun = w.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>();

  Solid(w, "Ground", PrimitiveType::Plane, {0, 0, 0}, {1.2f, 1, 2}, {0.42f, 0.6f, 0.36f, 1});
  // Boxes and the sphere are centred at half their y scale (1.5 gives 0.75), the capsule and
  // cylinder at their full y scale (0.5 gives 0.5), which stands them on the ground at y 0. A
  // changed scale needs a matching height.
  Solid(w, "Red box", PrimitiveType::Box, {-2.2f, 0.75f, 0.5f}, {1.5f, 1.5f, 1.5f}, {0.85f, 0.22f, 0.2f, 1}, {0, 25, 0});
  Solid(w, "Yellow sphere", PrimitiveType::Sphere, {0, 1, -0.5f}, {2, 2, 2}, {0.95f, 0.78f, 0.2f, 1});
  Solid(w, "Blue capsule", PrimitiveType::Capsule, {2.2f, 1, 0.5f}, {1, 1, 1}, {0.25f, 0.45f, 0.9f, 1});
  Solid(w, "White cylinder", PrimitiveType::Cylinder, {0.8f, 0.5f, 3}, {1.2f, 0.5f, 1.2f}, {0.9f, 0.9f, 0.92f, 1});
  Solid(w, "Purple box", PrimitiveType::Box, {-0.9f, 0.4f, 2.6f}, {0.8f, 0.8f, 0.8f}, {0.6f, 0.3f, 0.75f, 1}, {0, -20, 0});
  // The laser: an unlit thin beam stretched to four units.
  auto& beam = w.CreateObject("Laser");
  beam.transform().SetPosition({-3, 1.6f, -2});
  beam.transform().SetEulerAngles({0, 40, 0});
  // The beam's length runs along its local z, so only z is stretched, and the rotation above
  // decides where it points.
  beam.transform().SetLocalScale({1, 1, 4});
  auto& br = beam.AddComponent<MeshRenderer>();
  br.SetPrimitive(PrimitiveType::Beam);
  br.Material().color = {1, 0.1f, 0.1f, 1};
  br.Material().unlit = true;

  auto& canvas = w.CreateObject("Canvas");
  canvas.AddComponent<RectTransform>();
  canvas.AddComponent<Canvas>();
  // The bar is anchored at (0.5, 1) with a negative offset, the counter and button at (0.5, 0)
  // with positive ones, so they keep to opposite ends of the canvas whatever its height.
  auto& bar = UiElement(w, "Title bar", canvas.transform(), {0.5f, 1}, {0, -20}, {500, 110});
  bar.AddComponent<Image>().SetColor({0.08f, 0.1f, 0.16f, 0.8f});
  auto& title = UiElement(w, "Title", bar.transform(), {0.5f, 0.5f}, {0, 14}, {480, 60});
  d.title = &Label(title, "SWAYSHOT", 48, {1, 1, 1, 1});
  auto& sub = UiElement(w, "Subtitle", bar.transform(), {0.5f, 0.5f}, {0, -32}, {480, 30});
  Label(sub, "Render test scene", 22, {0.8f, 0.85f, 0.95f, 1});

  auto& counter = UiElement(w, "Counter", canvas.transform(), {0.5f, 0}, {0, 200}, {400, 50});
  d.counter = &Label(counter, "Taps: 0", 32, {1, 1, 1, 1});
  auto& button = UiElement(w, "Button", canvas.transform(), {0.5f, 0}, {0, 60}, {320, 110});
  button.AddComponent<Image>().SetColor({0.96f, 0.45f, 0.12f, 1});
  // The caption has the button's own size, so its text is laid out over the whole button face.
  auto& caption = UiElement(w, "Caption", button.transform(), {0.5f, 0.5f}, {0, 0}, {320, 110});
  Label(caption, "TAP ME", 40, {1, 1, 1, 1});
  d.button = &button.AddComponent<Button>();
  TextLabel* counterLabel = d.counter;
  // The count must outlive this function, so the listener holds it through a shared pointer. It is
  // raised before it is shown: the first tap gives "Taps: 1".
  auto taps = std::make_shared<int>(0);
  d.button->onClick.AddListener([counterLabel, taps] { counterLabel->SetText("Taps: " + std::to_string(++*taps)); }, counterLabel);
  return d;
}

}  // namespace engine
