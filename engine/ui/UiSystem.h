#pragma once
// The user-interface system: layout, pointer routing and keyboard focus, once per frame at
// the frame start. Pointer events of the frame (Input::PointerEvents) go to the top-most
// graphic that takes presses; see Pointer.h for how handlers are found. The renderer asks it
// for the draw list. Install it (with the tween system) once per world: InstallUi(world).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;
class Graphic;
class InputField;

struct UiDrawItem {
  Graphic* graphic = nullptr;
  UiRect rect;      // screen pixels, y up
  UiRect clip;      // screen pixels; the whole screen when nothing clips
  float scale = 1;  // screen pixels per canvas unit (text size)
};

class UiSystem : public System {
 public:
  static constexpr float kDragThreshold = 10;  // screen pixels

  glm::vec2 ScreenSize() const { return _screenSize; }
  void SetScreenSize(glm::vec2 size) { _screenSize = glm::max(size, glm::vec2(1)); }

  void OnFrameStart(World& world) override;

  void UpdateLayout(World& world);
  // Every drawn graphic, back to front. The list is the system's own, kept from frame to frame
  // so that a steady frame allocates nothing: it holds until the next call.
  const std::vector<UiDrawItem>& DrawList(World& world) const;
  // The top-most graphic taking a press at this screen point (pixels, y up), or null.
  Graphic* Raycast(World& world, glm::vec2 screenPoint) const;

  InputField* Focused() const { return _focused.Get(); }
  void SetFocused(InputField* f);

  // Layout groups and size fitters join when they are made (and those made before the system
  // are found at its first layout), so the frame's layout visits them alone, not the whole scene.
  void AddLayoutController(Component& c);

 private:
  struct Press {
    Handle<GameObject> downTarget, clickTarget, dragTarget;
    glm::vec2 pressPosition{0}, lastPosition{0};
    bool dragging = false;
  };
  void Route(World& world, const PointerEvent& e);
  void FindLayoutControllers(World& world);
  glm::vec2 _screenSize{540, 960};
  std::vector<Handle<Component>> _layoutControllers;
  bool _layoutControllersFound = false;
  struct LayoutStep {
    std::int32_t depth;
    std::size_t order;   // when its controller joined
    GameObject* object;  // for sorting only: laid out through its controller's handle
  };
  std::vector<LayoutStep> _layoutOrder;       // scratch, kept from frame to frame
  mutable std::vector<GameObject*> _roots;    // scratch of DrawList
  mutable std::vector<Canvas*> _canvases;     // scratch of DrawList
  mutable std::vector<UiDrawItem> _drawList;  // what DrawList returns
  std::unordered_map<std::int32_t, Press> _presses;
  Handle<InputField> _focused;
};

// Adds the user-interface and tween systems to a world (once; later calls return the first)
// and registers the user-interface components for copying and loading.
UiSystem& InstallUi(World& world);

}  // namespace engine
