#pragma once
// Draws a mesh with a material at its object's placement. The material is shared (an asset
// or one set in code) until Material() is asked for: from then on the renderer has its own
// copy, so changing it leaves the other users of the shared material alone.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  // A built-in primitive, or None with a mesh set in code.
  PrimitiveType Primitive() const { return _primitive; }
  void SetPrimitive(PrimitiveType p) {
    _primitive = p;
    _mesh.reset();
  }
  const std::shared_ptr<Mesh>& CustomMesh() const { return _mesh; }
  void SetMesh(std::shared_ptr<Mesh> m) {
    _mesh = std::move(m);
    _primitive = PrimitiveType::None;
  }
  // What is drawn: the mesh set in code, else the primitive.
  std::shared_ptr<Mesh> DrawnMesh() const { return _mesh ? _mesh : Mesh::Primitive(_primitive); }

  const std::shared_ptr<engine::Material>& SharedMaterial() const { return _material; }
  void SetSharedMaterial(std::shared_ptr<engine::Material> m) {
    _material = std::move(m);
    _ownsMaterial = false;
  }
  // This renderer's own instance (copied from the shared one on first use).
  engine::Material& Material();
  bool HasInstanceMaterial() const { return _ownsMaterial; }

  static void Describe(TypeBuilder<MeshRenderer>& t) {
    // The mesh field carries meshes built in code through copies.
    t.Field("primitive", &MeshRenderer::_primitive).Field("mesh", &MeshRenderer::_mesh).Field("material", &MeshRenderer::_material);
  }

  // Copies keep sharing the shared material but get their own instance if the original had one.
  MeshRenderer() = default;

 private:
  PrimitiveType _primitive = PrimitiveType::Box;
  std::shared_ptr<Mesh> _mesh;
  std::shared_ptr<engine::Material> _material;
  bool _ownsMaterial = false;
};

// A perspective camera looking along its object's forward axis (+z).
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 500;
  glm::vec4 backgroundColor{0.53f, 0.70f, 0.86f, 1};

  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;
  // The first live camera of the world, or null.
  static Camera* Main(World& world);

  static void Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("backgroundColor", &Camera::backgroundColor);
  }
};

// The scene's sun: shines along its object's forward axis; `ambient` lights what it misses.
class Light : public Component {
 public:
  glm::vec3 color{1, 0.96f, 0.9f};
  float intensity = 1;
  glm::vec3 ambient{0.38f, 0.42f, 0.5f};

  static Light* Main(World& world);
  static void Describe(TypeBuilder<Light>& t) {
    t.Field("color", &Light::color).Field("intensity", &Light::intensity).Field("ambient", &Light::ambient);
  }
};

// Registers the renderer's components for data and copies.
void RegisterRenderComponents();

}  // namespace engine
