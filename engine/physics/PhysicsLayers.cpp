/*
 * Turns the layer configuration into a name table and a symmetric bit matrix of colliding layers.
 * FromConfig fills the names first, because the ignore pairs are resolved through them, then
 * clears bits in a matrix that starts with every bit set. Bad input throws, so no partly filled
 * result is returned.
 */
#include "engine/physics/PhysicsLayers.h"

#include <stdexcept>

namespace engine {

// Guards both the array access and the shift: shifting a 32-bit value by 32 or more is undefined.
std::size_t PhysicsLayers::Index(std::int32_t layer) {
  if (layer < 0 || layer >= kCount) throw std::out_of_range("physics layer must be in 0..31, got " + std::to_string(layer));
  return static_cast<std::size_t>(layer);
}

void PhysicsLayers::SetCollides(std::int32_t a, std::int32_t b, bool collide) {
  // Both layers are checked before either mask changes, so a throw leaves the matrix symmetric.
  const std::size_t i = Index(a), j = Index(b);
  if (collide) {
    masks[i] |= 1u << j;
    masks[j] |= 1u << i;
  } else {
    // For layers 8 and 3 this clears bit 3 of masks[8], and the next line bit 8 of masks[3]. With
    // a equal to b, both clear the same bit.
    masks[i] &= ~(1u << j);
    masks[j] &= ~(1u << i);
  }
}

// Unnamed layers hold empty strings, so without the empty check an empty name would match the
// first of them.
std::int32_t PhysicsLayers::LayerOf(const std::string& name) const {
  for (int i = 0; i < kCount; ++i)
    if (!name.empty() && names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

PhysicsLayers PhysicsLayers::FromConfig(const PhysicsLayersConfig& config) {
  PhysicsLayers layers;
  for (std::size_t i = 0; i < config.layers.size(); ++i) {
    const PhysicsLayerName& e = config.layers[i];
    const std::string field = "layers/" + std::to_string(i);
    if (e.layer < 0 || e.layer >= kCount)
      throw FieldError(field + "/layer", "expected a layer number in 0..31, got " + std::to_string(e.layer));
    std::string& slot = layers.names[static_cast<std::size_t>(e.layer)];
    if (!slot.empty())
      throw FieldError(field + "/layer",
                       "expected each layer named once, layer " + std::to_string(e.layer) + " is already '" + slot + "'");
    // An empty name could never be looked up: LayerOf treats it as no name.
    if (e.name.empty()) throw FieldError(field + "/name", "expected a non-empty layer name");
    // The slot is still empty here, so a match is always a different layer.
    if (const std::int32_t other = layers.LayerOf(e.name); other >= 0)
      throw FieldError(field + "/name",
                       "expected a name no other layer has, '" + e.name + "' is already layer " + std::to_string(other));
    slot = e.name;
  }
  auto layerOf = [&](const std::string& name, const std::string& field) {
    const std::int32_t n = layers.LayerOf(name);
    if (n < 0) throw FieldError(field, "expected the name of a layer listed in \"layers\", got '" + name + "'");
    return n;
  };
  for (std::size_t i = 0; i < config.ignore.size(); ++i) {
    const std::string field = "ignore/" + std::to_string(i);
    const PhysicsLayerPair& p = config.ignore[i];
    // Listing a pair twice, or reversed, changes nothing: its bits are already clear.
    layers.SetCollides(layerOf(p.a, field + "/a"), layerOf(p.b, field + "/b"), false);
  }
  return layers;
}

}  // namespace engine
