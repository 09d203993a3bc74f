#include "engine/core/Value.h"

#include <tuple>

namespace engine {

Value::~Value() {
  if (!IsArray() && !IsMap()) return;
  // Children move into a flat list before their parent goes; each one destroyed from the
  // list has already given up its own children, so no destructor nests more than once.
  std::vector<Value> pending;
  const auto detach = [&pending](Value& v) {
    if (auto* a = std::get_if<Array>(&v._v)) {
      for (Value& e : *a)
        if (e.IsArray() || e.IsMap()) pending.push_back(std::move(e));
      a->clear();
    } else if (auto* m = std::get_if<Map>(&v._v)) {
      for (auto& [k, e] : *m)
        if (e.IsArray() || e.IsMap()) pending.push_back(std::move(e));
      m->clear();
    }
  };
  detach(*this);
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
    detach(v);
  }
}

const Value* Value::Find(std::string_view key) const {
  if (!IsMap()) return nullptr;
  for (auto& [k, v] : AsMap())
    if (k == key) return &v;
  return nullptr;
}

Value& Value::operator[](std::string_view key) {
  if (IsNull()) _v = Map{};
  auto& m = AsMap();
  for (auto& [k, v] : m)
    if (k == key) return v;
  // Built in place: moving an empty value in makes g++ 12 on aarch64 warn about the variant's
  // unset storage.
  m.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
  return m.back().second;
}

const char* Value::KindName() const {
  switch (_v.index()) {
    case 0:
      return "null";
    case 1:
      return "a boolean";
    case 2:
      return "an integer";
    case 3:
      return "a number";
    case 4:
      return "a string";
    case 5:
      return "an array";
    case 6:
      return "an object";
  }
  return "?";
}

}  // namespace engine
