#pragma once
// Physics layers 0..31 and which pairs of them collide. Loaded from assets/configs/physics_layers.json.

#include <array>
#include <cstdint>
#include <string>

namespace engine {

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

  // Throws std::runtime_error naming the file, the field and what was expected.
  static PhysicsLayers Load(const std::string& path);
  static PhysicsLayers Parse(const std::string& jsonText, const std::string& sourceName);

 private:
  static std::size_t Index(std::int32_t layer);
};

}  // namespace engine
