#pragma once
// How one kind of character looks: the colours of its clothes and skin, a hat and its build,
// put on the figure's shapes when the character is made. The shapes are the mesh renderers
// below this object, told apart by their objects' names: "Head" and "Hand" are skin, "Chest",
// "Spine" and "Arm" the shirt, "Hips" and "Leg" the trousers, "Foot" the shoes. Each gets its
// own flat-shaded material with this look's rim, so enemy templates differ by data alone.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

enum class HatStyle : std::int32_t { None = 0, Cap = 1, Beanie = 2, TopHat = 3, Helmet = 4 };

class CharacterLook : public Component {
 public:
  void OnCreate() override;

  HatStyle Hat() const { return _hat; }

  static void Describe(TypeBuilder<CharacterLook>& t) {
    t.Field("_shirtColor", &CharacterLook::_shirtColor)
        .Field("_trousersColor", &CharacterLook::_trousersColor)
        .Field("_skinColor", &CharacterLook::_skinColor)
        .Field("_shoesColor", &CharacterLook::_shoesColor)
        .Field("_hat", &CharacterLook::_hat)
        .Field("_hatColor", &CharacterLook::_hatColor)
        .Field("_girth", &CharacterLook::_girth)
        .Field("_rim", &CharacterLook::_rim)
        .Field("_dressed", &CharacterLook::_dressed);
  }

 private:
  glm::vec3 _shirtColor{0.75f, 0.2f, 0.18f};
  glm::vec3 _trousersColor{0.22f, 0.22f, 0.28f};
  glm::vec3 _skinColor{0.86f, 0.66f, 0.52f};
  glm::vec3 _shoesColor{0.12f, 0.1f, 0.1f};
  HatStyle _hat = HatStyle::None;
  glm::vec3 _hatColor{0.15f, 0.15f, 0.18f};
  float _girth = 1;  // the torso's width and depth against the figure's own
  float _rim = 0.6f;
  // Set once the look is on the figure. A copy of a live character copies its figure as
  // worn (the hat, the widened torso), so the copy must not put the look on again.
  bool _dressed = false;

  void MakeHat(GameObject& head);
};

}  // namespace engine
