/*
 * Builds the primitive meshes in code and answers questions about any mesh's geometry. Boxes,
 * planes and beams are put together from separate flat quads, while spheres, capsules and cylinder
 * sides come from one routine that turns a profile about the y axis. Primitive builds one shared
 * set of them on its first call and hands out pointers into it afterwards. The bounding radius is
 * cached against the version counter, so code that edits vertices has to call MarkChanged before
 * asking for it again.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Corners go round the face in the winding Mesh.h asks for, so that cross(b - a, c - a) points
// along n. The quad gets four vertices of its own, which keeps the edges between faces hard.
void AddQuad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (glm::vec3 p : {a, b, c, d}) m.vertices.push_back({p, n});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// A ring-and-segment surface of revolution about y: profile(t) gives (radius, y, normal radial, normal y).
template <class F>
void Revolve(Mesh& m, int segments, int rows, F profile) {
  // Taking the base first lets several surfaces be appended to one mesh.
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (int r = 0; r <= rows; ++r) {
    const glm::vec4 p = profile(static_cast<float>(r) / static_cast<float>(rows));
    // The last vertex of a ring repeats the place of the first, so no index has to wrap round. A
    // sphere of 16 segments and 10 rows has 17 * 11 = 187 vertices.
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float cx = std::cos(a), sz = std::sin(a);
      // The tiny upward nudge keeps normalize from dividing by zero if a profile gives a zero
      // normal.
      m.vertices.push_back(
          {{p.x * cx, p.y, p.x * sz}, glm::normalize(glm::vec3(p.z * cx, p.w, p.z * sz) + glm::vec3(0, 1e-9f, 0))});
    }
  }
  const auto stride = static_cast<std::uint32_t>(segments + 1);
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t i0 = base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
      const std::uint32_t i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
      // Rows go upwards (profile runs bottom to top), segments turn from +x toward +z.
      for (std::uint32_t i : {i0, i2, i1, i1, i2, i3}) m.indices.push_back(i);
    }
}

// The rim vertices are the disc's own, with the cap's normal, so a cylinder keeps a sharp edge
// where cap meets side.
void Disc(Mesh& m, int segments, float y, float radius, bool up) {
  const auto centre = static_cast<std::uint32_t>(m.vertices.size());
  const glm::vec3 n(0, up ? 1 : -1, 0);
  m.vertices.push_back({{0, y, 0}, n});
  for (int s = 0; s <= segments; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    m.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, n});
  }
  for (int s = 0; s < segments; ++s) {
    const std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(s), b = a + 1;
    // Angles turn from +x toward +z, so centre, b, a faces up and the reverse order faces down.
    if (up) {
      for (std::uint32_t i : {centre, b, a}) m.indices.push_back(i);
    } else {
      for (std::uint32_t i : {centre, a, b}) m.indices.push_back(i);
    }
  }
}

}  // namespace

// The cross products are summed without normalizing, so a triangle counts in proportion to its
// area. Only vertices shared by index are smoothed together. A vertex with no usable triangle gets
// an upward normal instead of a division by zero.
void Mesh::RecalculateNormals() {
  for (auto& v : vertices) v.normal = glm::vec3(0);
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    auto& a = vertices[indices[i]];
    auto& b = vertices[indices[i + 1]];
    auto& c = vertices[indices[i + 2]];
    const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    a.normal += n;
    b.normal += n;
    c.normal += n;
  }
  for (auto& v : vertices) v.normal = glm::length(v.normal) > 0 ? glm::normalize(v.normal) : glm::vec3(0, 1, 0);
  MarkChanged();
}

std::shared_ptr<Mesh> Mesh::Box() {
  auto m = std::make_shared<Mesh>();
  m->name = "Box";
  const float h = 0.5f;
  AddQuad(*m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  AddQuad(*m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
  AddQuad(*m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
  AddQuad(*m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
  AddQuad(*m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
  AddQuad(*m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
  return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(int segments, int rings) {
  auto m = std::make_shared<Mesh>();
  m->name = "Sphere";
  Revolve(*m, segments, rings, [](float t) {
    const float phi = kPi * (t - 0.5f);  // bottom to top
    return glm::vec4(0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi));
  });
  return m;
}

std::shared_ptr<Mesh> Mesh::Capsule(int segments, int rings) {
  auto m = std::make_shared<Mesh>();
  m->name = "Capsule";
  // Bottom hemisphere, the straight part, top hemisphere: one profile of 2 * rings + 1 rows.
  const int rows = 2 * rings + 1;
  Revolve(*m, segments, rows, [rings, rows](float t) {
    // Rounding recovers the whole row number from t. With 4 rings there are 9 rows: rows 0 to 4
    // rise from y = -1 to -0.5, rows 5 to 9 from 0.5 to 1, and the band between 4 and 5 is the
    // straight side.
    const int row = static_cast<int>(std::lround(t * static_cast<float>(rows)));
    if (row <= rings) {
      const float phi = kPi * 0.5f * (static_cast<float>(row) / static_cast<float>(rings) - 1.0f);
      return glm::vec4(0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi));
    }
    const float phi = kPi * 0.5f * static_cast<float>(row - rings - 1) / static_cast<float>(rings);
    return glm::vec4(0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi));
  });
  return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(int segments) {
  auto m = std::make_shared<Mesh>();
  m->name = "Cylinder";
  Revolve(*m, segments, 1, [](float t) { return glm::vec4(0.5f, -1.0f + 2.0f * t, 1, 0); });
  Disc(*m, segments, 1, 0.5f, true);
  Disc(*m, segments, -1, 0.5f, false);
  return m;
}

std::shared_ptr<Mesh> Mesh::Plane() {
  auto m = std::make_shared<Mesh>();
  m->name = "Plane";
  AddQuad(*m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
  return m;
}

std::shared_ptr<Mesh> Mesh::Beam() {
  auto m = std::make_shared<Mesh>();
  m->name = "Beam";
  const float h = 0.01f;
  AddQuad(*m, {h, -h, 0}, {h, h, 0}, {h, h, 1}, {h, -h, 1}, {1, 0, 0});
  AddQuad(*m, {-h, -h, 1}, {-h, h, 1}, {-h, h, 0}, {-h, -h, 0}, {-1, 0, 0});
  AddQuad(*m, {-h, h, 0}, {-h, h, 1}, {h, h, 1}, {h, h, 0}, {0, 1, 0});
  AddQuad(*m, {-h, -h, 1}, {-h, -h, 0}, {h, -h, 0}, {h, -h, 1}, {0, -1, 0});
  AddQuad(*m, {h, -h, 1}, {h, h, 1}, {-h, h, 1}, {-h, -h, 1}, {0, 0, 1});
  AddQuad(*m, {-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}, {0, 0, -1});
  return m;
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type, int lod) {
  struct Set {
    std::shared_ptr<Mesh> m[7][kLodLevels];
    Set() {
      const auto box = Box(), plane = Plane(), beam = Beam();
      // At the coarsest level a capsule's ends have a single ring each, which makes them six-sided
      // cones.
      const int seg[kLodLevels] = {16, 10, 6}, rings[kLodLevels] = {10, 6, 4}, caps[kLodLevels] = {4, 2, 1};
      for (int l = 0; l < kLodLevels; ++l) {
        // Row numbers are the PrimitiveType values, so both must change together; row 0 stays null
        // for None.
        m[1][l] = box;
        m[2][l] = Sphere(seg[l], rings[l]);
        m[3][l] = Capsule(seg[l], caps[l]);
        m[4][l] = Cylinder(seg[l]);
        m[5][l] = plane;
        m[6][l] = beam;
      }
    }
  };
  static const Set set;
  const auto i = static_cast<std::size_t>(type);
  // A negative type turns into a huge unsigned number, so this one test catches both ends.
  if (i >= 7) return nullptr;
  return set.m[i][std::clamp(lod, 0, kLodLevels - 1)];
}

float Mesh::BoundingRadius() const {
  // Versions start at 1 and the cached one at 0, so the first call computes. An empty mesh gives
  // 0.
  if (_radiusVersion != _version) {
    float r2 = 0;
    for (const auto& v : vertices) r2 = std::max(r2, glm::dot(v.position, v.position));
    _radius = std::sqrt(r2);
    _radiusVersion = _version;
  }
  return _radius;
}

}  // namespace engine
