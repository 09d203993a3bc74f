/*
 * Sets the render queue of its object's mesh renderer on the first frame, and logs an error when
 * there is none.
 */
#include "game/inventory/MaskObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"

void MaskObject::OnFirstFrame() {
  if (engine::MeshRenderer* renderer = GetComponent<engine::MeshRenderer>())
    renderer->Material().renderQueue = kRenderQueue;
  else
    engine::Log::Error("mask '{}' has no mesh renderer on its object", gameObject().Name());
}
