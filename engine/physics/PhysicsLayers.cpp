#include "engine/physics/PhysicsLayers.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine {

std::size_t PhysicsLayers::Index(std::int32_t layer) {
  if (layer < 0 || layer >= kCount) throw std::out_of_range("physics layer must be in 0..31, got " + std::to_string(layer));
  return static_cast<std::size_t>(layer);
}

void PhysicsLayers::SetCollides(std::int32_t a, std::int32_t b, bool collide) {
  const std::size_t i = Index(a), j = Index(b);
  if (collide) {
    masks[i] |= 1u << j;
    masks[j] |= 1u << i;
  } else {
    masks[i] &= ~(1u << j);
    masks[j] &= ~(1u << i);
  }
}

std::int32_t PhysicsLayers::LayerOf(const std::string& name) const {
  for (int i = 0; i < kCount; ++i)
    if (!name.empty() && names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

namespace {
[[noreturn]] void Fail(const std::string& source, const std::string& field, const std::string& expected) {
  throw std::runtime_error(source + ": " + field + ": expected " + expected);
}

std::int32_t ReadLayer(const nlohmann::json& v, const PhysicsLayers& layers, const std::string& source,
                       const std::string& field) {
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= 0 && n < PhysicsLayers::kCount) return static_cast<std::int32_t>(n);
  } else if (v.is_string()) {
    const std::int32_t n = layers.LayerOf(v.get<std::string>());
    if (n >= 0) return n;
  }
  Fail(source, field, "a layer number in 0..31 or the name of a layer listed in \"names\"");
}
}  // namespace

PhysicsLayers PhysicsLayers::Parse(const std::string& text, const std::string& source) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(source + ": not valid JSON: " + e.what());
  }
  if (!doc.is_object()) Fail(source, "(top level)", "an object with \"names\" and \"ignore\"");
  PhysicsLayers layers;
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "names" && it.key() != "ignore") Fail(source, it.key(), "only the fields \"names\" and \"ignore\"");

  if (doc.contains("names")) {
    const auto& names = doc["names"];
    if (!names.is_object()) Fail(source, "names", "an object mapping layer numbers to names");
    for (auto it = names.begin(); it != names.end(); ++it) {
      const std::string field = "names/" + it.key();
      std::size_t used = 0;
      int n = -1;
      try {
        n = std::stoi(it.key(), &used);
      } catch (const std::exception&) {
      }
      if (used != it.key().size() || n < 0 || n >= kCount) Fail(source, field, "a layer number in 0..31 as the key");
      if (!it.value().is_string()) Fail(source, field, "a string");
      layers.names[static_cast<std::size_t>(n)] = it.value().get<std::string>();
    }
  }
  if (doc.contains("ignore")) {
    const auto& ignore = doc["ignore"];
    if (!ignore.is_array()) Fail(source, "ignore", "an array of [layer, layer] pairs");
    for (std::size_t i = 0; i < ignore.size(); ++i) {
      const std::string field = "ignore/" + std::to_string(i);
      const auto& pair = ignore[i];
      if (!pair.is_array() || pair.size() != 2) Fail(source, field, "a pair [layer, layer]");
      layers.SetCollides(ReadLayer(pair[0], layers, source, field + "/0"), ReadLayer(pair[1], layers, source, field + "/1"),
                         false);
    }
  }
  return layers;
}

PhysicsLayers PhysicsLayers::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  return Parse(s.str(), path);
}

}  // namespace engine
