#pragma once
// What makes a scene of plain shapes read as a place, cheaply: the sky as a vertical gradient
// drawn behind everything, linear fog by depth that fades toward the sky's horizon colour,
// soft blob shadows under the things that carry a BlobShadow, and the colour of the rim light
// that materials with a rim take. Without an Atmosphere the renderer clears to the camera's
// background colour and draws no fog. When several are live, the one of the highest priority
// holds (a level's own, say, over the game scene's), and among equals the last found.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class Atmosphere : public Component {
 public:
  glm::vec3 skyColor{0.30f, 0.52f, 0.85f};      // straight up
  glm::vec3 horizonColor{0.78f, 0.85f, 0.90f};  // at the horizon and below it; the fog's colour
  float fogStart = 30;                          // depth along the view where the fog begins
  float fogEnd = 140;                           // where only the horizon colour is left
  float shadowStrength = 0.5f;                  // darkness at a shadow's centre, 0 to 1
  glm::vec3 rimColor{1.0f, 0.93f, 0.8f};
  std::int32_t priority = 0;

  static void Describe(TypeBuilder<Atmosphere>& t) {
    t.Field("skyColor", &Atmosphere::skyColor)
        .Field("horizonColor", &Atmosphere::horizonColor)
        .Field("fogStart", &Atmosphere::fogStart)
        .Field("fogEnd", &Atmosphere::fogEnd)
        .Field("shadowStrength", &Atmosphere::shadowStrength)
        .Field("rimColor", &Atmosphere::rimColor)
        .Field("priority", &Atmosphere::priority);
  }
};

// A soft dark disc on whatever is drawn below this object (the top of a box or a plane): under
// a character's feet, or under a thing in the air, smaller and fainter the higher it is.
class BlobShadow : public Component {
 public:
  float radius = 0.45f;    // at the ground
  float maxHeight = 6;     // above the ground, where the shadow has faded out
  float searchDepth = 30;  // how far below the object a surface is looked for

  static void Describe(TypeBuilder<BlobShadow>& t) {
    t.Field("radius", &BlobShadow::radius)
        .Field("maxHeight", &BlobShadow::maxHeight)
        .Field("searchDepth", &BlobShadow::searchDepth);
  }
};

}  // namespace engine
