#pragma once
// Physics layers 0..31 and which pairs of them collide. The project's matrix is the
// configuration asset configs/physics_layers.json, a PhysicsLayersConfig:
//   {"type": "PhysicsLayersConfig", "fields": {
//      "layers": [{"layer": 8, "name": "DeadEnemy"}, ...],
//      "ignore": [{"a": "DeadEnemy", "b": "Player"}, ...]}}
// Every pair of layers collides unless listed under "ignore".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

struct PhysicsLayerName {
  std::int32_t layer = 0;
  std::string name;

  static void Describe(TypeBuilder<PhysicsLayerName>& t) {
    t.Field("layer", &PhysicsLayerName::layer).Field("name", &PhysicsLayerName::name);
  }
};

// Two layers, by name, that do not collide (the same name twice: a layer that ignores itself).
struct PhysicsLayerPair {
  std::string a;
  std::string b;

  static void Describe(TypeBuilder<PhysicsLayerPair>& t) { t.Field("a", &PhysicsLayerPair::a).Field("b", &PhysicsLayerPair::b); }
};

struct PhysicsLayersConfig {
  std::vector<PhysicsLayerName> layers;
  std::vector<PhysicsLayerPair> ignore;

  static void Describe(TypeBuilder<PhysicsLayersConfig>& t) {
    t.Field("layers", &PhysicsLayersConfig::layers).Field("ignore", &PhysicsLayersConfig::ignore);
  }
};

struct PhysicsLayers {
  static constexpr int kCount = 32;
  static constexpr std::int32_t kIgnoreRaycast = 2;

  std::array<std::string, kCount> names{};
  // Bit j of masks[i]: layer i collides with layer j. Kept symmetric by SetCollides.
  std::array<std::uint32_t, kCount> masks;

  PhysicsLayers() { masks.fill(~0u); }

  bool Collides(std::int32_t a, std::int32_t b) const { return (masks[Index(a)] >> Index(b)) & 1u; }
  void SetCollides(std::int32_t a, std::int32_t b, bool collide);
  // -1 when no layer has that name.
  std::int32_t LayerOf(const std::string& name) const;

  // Throws FieldError with the config's field ("layers/3/name") and what was expected there.
  static PhysicsLayers FromConfig(const PhysicsLayersConfig& config);

 private:
  static std::size_t Index(std::int32_t layer);
};

}  // namespace engine
