#pragma once
// Triangle meshes: the built-in primitives and meshes built in code. A mesh is shared by
// pointer; the renderer uploads it once and keeps it while it lives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class PrimitiveType : std::int32_t { None = 0, Box, Sphere, Capsule, Cylinder, Plane, Beam };

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

class Mesh {
 public:
  std::string name;
  std::vector<MeshVertex> vertices;
  // Triangles wound so that cross(b - a, c - a) points out of the surface (with x right, y up
  // and z forward that is clockwise as seen from outside); the other side is culled.
  std::vector<std::uint32_t> indices;

  // Bumped whenever vertices or indices change, so the renderer uploads again.
  std::uint64_t Version() const { return _version; }
  void MarkChanged() { ++_version; }
  // Recomputes smooth normals from the triangles.
  void RecalculateNormals();

  // Unit-sized primitives centred on the origin (the plane is 10 x 10 in x-z, facing up;
  // the beam runs from z = 0 to z = 1 and is 0.02 thick, to be stretched along z).
  static std::shared_ptr<Mesh> Box();
  static std::shared_ptr<Mesh> Sphere(int segments = 16, int rings = 10);
  static std::shared_ptr<Mesh> Capsule(int segments = 16, int rings = 4);  // height 2, radius 0.5
  static std::shared_ptr<Mesh> Cylinder(int segments = 16);                // height 2, radius 0.5
  static std::shared_ptr<Mesh> Plane();
  static std::shared_ptr<Mesh> Beam();
  // One shared instance per primitive type (null for None). Rounded primitives come in
  // kLodLevels levels of detail, 0 the finest; the renderer picks one by size on screen.
  static constexpr int kLodLevels = 3;
  static std::shared_ptr<Mesh> Primitive(PrimitiveType type, int lod = 0);

  // Radius of the sphere around the origin that holds every vertex.
  float BoundingRadius() const;

 private:
  std::uint64_t _version = 1;
  mutable std::uint64_t _radiusVersion = 0;
  mutable float _radius = 0;
};

}  // namespace engine
