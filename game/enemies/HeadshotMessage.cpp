/*
 * Makes the message rise in physics steps and, after each frame, projects its world position to
 * the screen to place the label there. The object's own timer, started on the first frame, ends
 * it.
 */
#include "game/enemies/HeadshotMessage.h"

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

void HeadshotMessage::OnFirstFrame() { world().Destroy(gameObject(), _lifeTime); }

void HeadshotMessage::OnPhysicsStep() {
  // Scaled by the fixed step, so the climb does not depend on the frame rate: at speed 5, a step
  // of 0.02 s adds 0.1 units.
  transform().SetPosition(transform().Position() + transform().Up() * (movementUpSpeed * time().FixedDeltaTime()));
}

void HeadshotMessage::OnAfterFrame() {
  engine::RectTransform* label = _label.Get();
  if (!label) return;
  engine::Camera* camera = engine::Camera::Main(world());
  if (!camera) return;
  const glm::vec2 screen = engine::UiScreenSize(world());
  const glm::mat4 viewProj = camera->ProjectionMatrix(screen.x / std::max(screen.y, 1.0f)) * camera->ViewMatrix();
  const glm::vec4 clip = viewProj * glm::vec4(transform().Position(), 1);
  // Behind the camera there is nothing to show.
  const bool visible = clip.w > 1e-4f;
  // Set on every pass, so the label returns once the point is in front of the camera again.
  label->gameObject().SetActive(visible);
  if (!visible) return;
  glm::vec2 anchor = glm::vec2(clip.x, clip.y) / clip.w * 0.5f + 0.5f;
  // A head near an edge of the picture keeps its message whole: the label stops at the edge.
  const engine::RectTransform* canvas = label->ParentRect();
  const glm::vec2 room = canvas ? canvas->Size() : screen;
  if (room.x > 0 && room.y > 0) {
    const glm::vec2 size = label->Size();
    // A centred label 200 wide on a canvas 1000 wide may have its anchor between 0.1 and 0.9, so
    // 0.97 becomes 0.9. If the label is wider than the canvas, low exceeds high; the min and max
    // below keep the clamp's bounds in order.
    const glm::vec2 low = label->pivot * size / room, high = glm::vec2(1) - (glm::vec2(1) - label->pivot) * size / room;
    anchor = glm::clamp(anchor, glm::min(low, high), glm::max(low, high));
  }
  label->anchorMin = label->anchorMax = anchor;
  label->anchoredPosition = {0, 0};
}
