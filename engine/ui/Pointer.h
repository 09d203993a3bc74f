#pragma once
// Pointer handlers. The user-interface system sends a press to the top-most graphic under
// the pointer, then to the nearest object at or above it that has a handler for the kind of
// event (every such handler on that object gets it). A click is a press and release over the
// same handler without a drag in between; a drag moves the nearest drag handler instead.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/ConfigurableEvent.h"

namespace engine {

struct PointerEventData {
  glm::vec2 position{0};       // screen pixels, y up
  glm::vec2 pressPosition{0};  // where the press started
  glm::vec2 delta{0};          // since the last move, screen pixels
  std::int32_t pointerId = 0;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData& e) { (void)e; }
  virtual void OnDrag(const PointerEventData& e) = 0;
  virtual void OnEndDrag(const PointerEventData& e) { (void)e; }
};

// Binds a press on its element to listeners (in code or data): the scene's way of wiring a
// graphic's pointer-down to a parameterless method.
class PointerDownTrigger : public Component, public IPointerDownHandler {
 public:
  ConfigurableEvent<> onPointerDown;
  void OnPointerDown(const PointerEventData&) override { onPointerDown.Invoke(); }
  static void Describe(TypeBuilder<PointerDownTrigger>& t) { t.Field("onPointerDown", &PointerDownTrigger::onPointerDown); }
};

}  // namespace engine
