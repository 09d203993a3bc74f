#pragma once
// Parameterless methods of component types by name, so listeners set in asset data
// ("call Open on that screen") can be resolved at run time. A method registered for a base
// type is found on every derived type.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;

class MethodTable {
 public:
  static MethodTable& Instance();

  template <class T>
  void Register(const std::string& name, void (T::*method)()) {
    Add(name, {[](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
               [method](Component& c) { (static_cast<T&>(dynamic_cast<T&>(c)).*method)(); }});
  }

  // Calls the named method on `target`; false when its type has no such method.
  bool Invoke(Component& target, std::string_view name) const;
  bool Has(const Component& target, std::string_view name) const;

 private:
  struct Entry {
    std::function<bool(const Component&)> matches;
    std::function<void(Component&)> call;
  };
  void Add(const std::string& name, Entry e);
  const Entry* Find(const Component& target, std::string_view name) const;
  std::unordered_map<std::string, std::vector<Entry>> _methods;
};

}  // namespace engine
