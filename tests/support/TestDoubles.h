/*
 * Backs two engine interfaces with plain maps, so tests need neither a database file nor scene
 * data. Preferences live as long as the store object does. Component references resolve through a
 * name table that the test fills before fields are read, while objects and assets come back empty.
 */
#pragma once
// Small stand-ins shared by tests: a preference store in memory, and a field context that
// resolves component references by name, as scene data would.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"
#include "engine/platform/PreferenceStore.h"

namespace testing_support {

struct MemoryStore : engine::PreferenceStore {
  std::map<std::string, std::string, std::less<>> values;
  std::string GetString(std::string_view k) override {
    auto it = values.find(k);
    // An absent key and a stored empty text look the same here; HasKey tells them apart.
    return it == values.end() ? "" : it->second;
  }
  bool HasKey(std::string_view k) override { return values.find(k) != values.end(); }
  void SetString(std::string_view k, std::string_view v) override { values[std::string(k)] = std::string(v); }
  void DeleteKey(std::string_view k) override {
    if (auto it = values.find(k); it != values.end()) values.erase(it);
  }
};

struct ComponentRefs : engine::FieldContext {
  std::map<std::string, engine::Component*> byName;
  engine::Value WriteObject(const engine::GameObject*) override { return {}; }
  engine::GameObject* ReadObject(const engine::Value&) override { return nullptr; }
  engine::Value WriteComponent(const engine::Component*) override { return {}; }
  engine::Component* ReadComponent(const engine::Value& v, const std::type_info&) override {
    // Null means no reference, but an unknown name makes at throw std::out_of_range, so a misspelt
    // one is not mistaken for null.
    return v.IsNull() ? nullptr : byName.at(v.AsString());
  }
  engine::Value WriteAsset(const void*, const std::type_info&) override { return {}; }
  std::shared_ptr<void> ReadAsset(const engine::Value&, const std::type_info&) override { return nullptr; }
};

}  // namespace testing_support
