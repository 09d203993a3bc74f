/*
 * Keeps one shared table from method name to entries and calls the entry that fits a component. An
 * entry's predicate tests the component's dynamic type, so one name can serve several unrelated
 * types; Invoke and Has both rely on Find to pick it.
 */
#include "engine/ui/MethodTable.h"

#include "engine/core/Component.h"

namespace engine {

MethodTable& MethodTable::Instance() {
  static MethodTable t;
  return t;
}

void MethodTable::Add(const std::string& name, Entry e) {
  auto& list = _methods[name];
  // Lookups take the first match, so registering a method twice calls it once.
  list.push_back(std::move(e));
}

const MethodTable::Entry* MethodTable::Find(const Component& target, std::string_view name) const {
  auto it = _methods.find(std::string(name));
  if (it == _methods.end()) return nullptr;
  for (const Entry& e : it->second)
    if (e.matches(target)) return &e;
  return nullptr;
}

bool MethodTable::Invoke(Component& target, std::string_view name) const {
  const Entry* e = Find(target, name);
  if (!e) return false;
  e->call(target);
  return true;
}

bool MethodTable::Has(const Component& target, std::string_view name) const { return Find(target, name) != nullptr; }

}  // namespace engine
