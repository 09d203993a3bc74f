/*
 * Puts a look on a figure in one pass over the objects below the component. OnCreate sorts each
 * shape by its object's name, recolours its material and widens the torso, remembering the first
 * head it meets. MakeHat then hangs the hat's pieces under that head. The hat comes after the
 * walk, so the hierarchy does not change while it is being visited.
 */
#include "engine/render/CharacterLook.h"

#include <array>
#include <memory>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

enum class Part { Other, Skin, Shirt, Trousers, Shoes };

// The part a shape belongs to, by its object's name ("LeftUpperArm shape").
Part PartOf(std::string_view name) {
  const auto has = [name](std::string_view word) { return name.find(word) != std::string_view::npos; };
  // The match is case-sensitive and the first hit wins: "LeftUpperArm shape" is Shirt, while
  // "LeftForearm" holds no "Arm", falls to Other and keeps its material.
  if (has("Head") || has("Hand")) return Part::Skin;
  if (has("Foot")) return Part::Shoes;
  if (has("Hips") || has("Leg")) return Part::Trousers;
  if (has("Chest") || has("Spine") || has("Arm")) return Part::Shirt;
  return Part::Other;
}

// Hips count as torso here though PartOf colours them as trousers, so shirt and waist widen
// together.
bool IsTorso(std::string_view name) {
  return name.find("Chest") != std::string_view::npos || name.find("Spine") != std::string_view::npos ||
         name.find("Hips") != std::string_view::npos;
}

}  // namespace

void CharacterLook::OnCreate() {
  if (_dressed) return;
  _dressed = true;
  GameObject* head = nullptr;
  gameObject().ForEachInHierarchy([&](GameObject& g) {
    // Needs the exact name "Head", the bone: "Head shape" is coloured as skin but cannot carry the
    // hat, whose offsets are measured from the bone.
    if (!head && g.Name() == "Head") head = &g;
    MeshRenderer* r = g.GetComponent<MeshRenderer>();
    if (!r) return;
    const Part part = PartOf(g.Name());
    if (part == Part::Other) return;
    const glm::vec3 rgb = part == Part::Skin       ? _skinColor
                          : part == Part::Shirt    ? _shirtColor
                          : part == Part::Trousers ? _trousersColor
                                                   : _shoesColor;
    Material& m = r->Material();
    m.color = glm::vec4(rgb, m.color.a);
    m.flat = true;
    m.rim = _rim;
    if (IsTorso(g.Name())) {
      const glm::vec3 s = g.transform().LocalScale();
      // Multiplies the present scale, so a second run at girth 1.2 would give 1.44; _dressed
      // prevents that. Height is left alone.
      g.transform().SetLocalScale({s.x * _girth, s.y, s.z * _girth});
    }
  });
  if (head && _hat != HatStyle::None) MakeHat(*head);
}

// Hats sit on the top of the head shape (its centre 0.08 above the head bone, 0.24 tall).
void CharacterLook::MakeHat(GameObject& head) {
  struct Piece {
    PrimitiveType shape;
    glm::vec3 position, scale;
  };
  // 0.2 above the head bone.
  constexpr float kTop = 0.08f + 0.12f;
  // Room for two pieces, the most a style uses below; a style with more needs a larger array.
  std::array<Piece, 2> pieces{};
  std::size_t count = 0;
  switch (_hat) {
    case HatStyle::Cap:  // a flat crown and a peak out front
      pieces[count++] = {PrimitiveType::Sphere, {0, kTop - 0.04f, 0}, {0.235f, 0.12f, 0.235f}};
      pieces[count++] = {PrimitiveType::Box, {0, kTop - 0.05f, 0.13f}, {0.2f, 0.02f, 0.12f}};
      break;
    case HatStyle::Beanie:
      pieces[count++] = {PrimitiveType::Sphere, {0, kTop - 0.05f, -0.005f}, {0.24f, 0.17f, 0.24f}};
      break;
    case HatStyle::TopHat:
      // Cylinders are 2 tall before scaling, so 0.09 makes a crown 0.18 tall, from 0.18 to 0.36
      // above the bone.
      pieces[count++] = {PrimitiveType::Cylinder, {0, kTop + 0.07f, 0}, {0.17f, 0.09f, 0.17f}};
      pieces[count++] = {PrimitiveType::Cylinder, {0, kTop - 0.01f, 0}, {0.3f, 0.008f, 0.3f}};
      break;
    case HatStyle::Helmet:
      pieces[count++] = {PrimitiveType::Sphere, {0, kTop - 0.06f, -0.01f}, {0.27f, 0.2f, 0.28f}};
      pieces[count++] = {PrimitiveType::Cylinder, {0, kTop - 0.1f, 0}, {0.3f, 0.01f, 0.31f}};
      break;
    case HatStyle::None:
      break;
  }
  auto material = std::make_shared<Material>();
  material->color = glm::vec4(_hatColor, 1);
  material->flat = true;
  material->rim = _rim;
  for (std::size_t i = 0; i < count; ++i) {
    GameObject& g = world().CreateObject("Hat", &head.transform());
    g.SetLayer(head.Layer());
    g.transform().SetLocalPosition(pieces[i].position);
    g.transform().SetLocalScale(pieces[i].scale);
    auto& r = g.AddComponent<MeshRenderer>();
    r.SetPrimitive(pieces[i].shape);
    r.SetSharedMaterial(material);
  }
}

}  // namespace engine
