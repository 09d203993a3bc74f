/*
 * Gives renderers their private material, turns a camera's placement into matrices, and finds the
 * camera and light a world uses. Both searches walk the object tree depth first and take the first
 * live component.
 */
#include "engine/render/MeshRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/CharacterLook.h"

namespace engine {

// The copy is made once; SetSharedMaterial clears the flag, so the next call copies again. With no
// shared material it starts from the defaults.
engine::Material& MeshRenderer::Material() {
  if (!_ownsMaterial) {
    _material = _material ? std::make_shared<engine::Material>(*_material) : std::make_shared<engine::Material>();
    _ownsMaterial = true;
  }
  return *_material;
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  const glm::vec3 p = t.Position();
  return glm::lookAtLH(p, p + t.Forward(), t.Up());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  // Depth runs from -1 to 1, as GL clips it. A zero or NaN aspect falls back to 1.
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect > 0 ? aspect : 1.0f, nearClip, farClip);
}

namespace {
template <class T>
T* FirstLive(GameObject& g) {
  // An inactive object hides its whole subtree; a disabled component does not.
  if (!g.ActiveSelf()) return nullptr;
  if (T* c = g.GetComponent<T>(); c && c->IsActiveAndEnabled()) return c;
  for (Transform* child : g.transform().Children())
    if (T* c = FirstLive<T>(child->gameObject())) return c;
  return nullptr;
}
template <class T>
T* FirstLive(World& world) {
  for (GameObject* root : world.RootObjects())
    if (T* c = FirstLive<T>(*root)) return c;
  return nullptr;
}
}  // namespace

Camera* Camera::Main(World& world) { return FirstLive<Camera>(world); }
Light* Light::Main(World& world) { return FirstLive<Light>(world); }

void RegisterRenderComponents() {
  // The static's initializer runs once, so repeated calls are harmless.
  static const bool once = [] {
    auto& r = TypeRegistry::Instance();
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<Camera>("Camera");
    r.Register<Light>("Light");
    r.Register<engine::Material>("Material");
    r.Register<Atmosphere>("Atmosphere");
    r.Register<BlobShadow>("BlobShadow");
    r.Register<CharacterLook>("CharacterLook");
    return true;
  }();
  (void)once;
}

}  // namespace engine
