/*
 * Moves configured fields between objects and Value data, and keeps the table of registered types.
 * ReadFields looks up the keys of a map in a TypeInfo and hands each value to that field's read
 * function, while WriteFields walks the same field list the other way. A failure starts as a
 * FieldError, often with an empty path, and the array and map readers it passes on the way out put
 * their index or key in front, so a bad second element of a field "offset" arrives as "offset/1".
 */
#include "engine/core/Reflection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/MathUtil.h"
#include "engine/core/NumberText.h"

namespace engine {

void ThrowExpected(const char* what, const Value& got) {
  throw FieldError("", std::string("expected ") + what + ", got " + got.KindName());
}

// The upper limit is unsigned so that the maximum of a 64-bit unsigned field,
// 18446744073709551615, prints in full.
void ThrowOutOfRange(std::int64_t min, std::uint64_t max, const Value& got) {
  std::string m = "expected an integer from ";
  m += std::to_string(min);
  m += " to ";
  m += std::to_string(max);
  m += ", got ";
  m += got.IsInt() ? std::to_string(got.AsInt()) : IsHugeInteger(got) ? ShortestText(got.AsNumber()) : std::string(got.KindName());
  throw FieldError("", m);
}

void ThrowNotDeclared(const std::string& values, const Value& got) {
  throw FieldError("",
                   "expected " + values + ", got " + (got.IsInt() ? std::to_string(got.AsInt()) : ShortestText(got.AsNumber())));
}

void ThrowFloatOutOfRange(bool single, const Value& got) {
  const std::string limit = single ? ShortestText(std::numeric_limits<float>::max())
                                   : ShortestText(std::numeric_limits<double>::max());
  throw FieldError("", "expected a number from -" + limit + " to " + limit + ", got " + ShortestText(got.AsNumber()));
}

// Infinity and NaN do not count, so an integer field reports them as the wrong kind of value, not
// as out of range. 1e19 counts; 1e18 held as a double does not.
bool IsHugeInteger(const Value& v) {
  if (!v.IsDouble()) return false;
  const double d = v.AsNumber();
  return std::isfinite(d) && std::trunc(d) == d && std::abs(d) >= 9223372036854775808.0;
}

Value FieldTraits<glm::quat>::Write(const glm::quat& q, FieldContext&) {
  const glm::vec3 e = EulerFromQuat(q);
  // Authored angles are round numbers: write them back rounded to a thousandth of a degree when
  // that is the same rotation, so saving a file does not drift 45 to 45.000004.
  const glm::vec3 rounded = glm::round(e * 1000.0f) / 1000.0f;
  for (const glm::vec3& c : {rounded, e}) {
    const glm::quat back = QuatFromEuler(c);
    // q and -q are the same rotation, so a dot product near -1 matches as well as one near 1. If
    // neither the rounded nor the exact angles lead back to q, its four components are written.
    if (std::abs(std::abs(glm::dot(back, q)) - 1.0f) < 1e-6f)
      return Value::Array{static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.z)};
  }
  return Value::Array{static_cast<double>(q.x), static_cast<double>(q.y), static_cast<double>(q.z), static_cast<double>(q.w)};
}

void FieldTraits<glm::quat>::Read(const Value& v, glm::quat& out, FieldContext& c) {
  const char* what = "Euler angles [x, y, z] or a quaternion [x, y, z, w]";
  if (!v.IsArray() || (v.AsArray().size() != 3 && v.AsArray().size() != 4)) ThrowExpected(what, v);
  float n[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < v.AsArray().size(); ++i) {
    if (!v.AsArray()[i].IsNumber()) ThrowExpected(what, v.AsArray()[i]);
    try {
      FieldTraits<float>::Read(v.AsArray()[i], n[i], c);
    } catch (FieldError& e) {
      e.Prefix(std::to_string(i));
      throw;
    }
  }
  if (v.AsArray().size() == 3) {
    out = QuatFromEuler({n[0], n[1], n[2]});
  } else {
    // The constructor takes w first, while the data has it last.
    glm::quat q(n[3], n[0], n[1], n[2]);
    // Tested before normalising, which would divide by a length near zero. [0, 0, 0, 2] passes and
    // becomes [0, 0, 0, 1].
    if (glm::length(q) < 1e-6f) throw FieldError("", "expected a non-zero quaternion");
    out = glm::normalize(q);
  }
}

// Fields absent from the map keep their values. The object is changed in place, so fields read
// before a failure stay changed.
void ReadFields(const TypeInfo& info, void* obj, const Value& v, FieldContext& c) {
  if (!v.IsMap()) ThrowExpected("an object of fields", v);
  for (auto& [name, fv] : v.AsMap()) {
    const FieldInfo* f = info.FindField(name);
    if (!f) {
      std::string known;
      for (auto& k : info.fields) known += (known.empty() ? "" : ", ") + k.name;
      throw FieldError(name,
                       "unknown field of " + info.name + (known.empty() ? " (it has no fields)" : " (fields: " + known + ")"));
    }
    try {
      f->read(obj, fv, c);
    } catch (FieldError& e) {
      // Caught by reference and rethrown bare, so the same error travels on with the longer path.
      // The unknown-field error above is thrown outside this try and already carries the name.
      e.Prefix(name);
      throw;
    }
  }
}

Value WriteFields(const TypeInfo& info, const void* obj, FieldContext& c) {
  Value::Map m;
  for (auto& f : info.fields) m.emplace_back(f.name, f.write(obj, c));
  return m;
}

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry r;
  return r;
}

// Keeps the address of the info, which must outlive the registry, as the static inside TypeInfoOf
// does. One type may have two names: after "A" and then "B", Find knows both and NameOf gives "B".
void TypeRegistry::Add(const std::string& name, const TypeInfo& info) {
  auto it = _byName.find(name);
  if (it != _byName.end()) {
    if (it->second->type == info.type) return;  // registering twice is harmless
    throw std::logic_error("type name '" + name + "' is registered for two types");
  }
  _byName[name] = &info;
  _byType[info.type] = &info;
  _names[info.type] = name;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = _byType.find(type);
  return it == _byType.end() ? nullptr : it->second;
}

const std::string* TypeRegistry::NameOf(std::type_index type) const {
  auto it = _names.find(type);
  return it == _names.end() ? nullptr : &it->second;
}

std::vector<std::string> TypeRegistry::Names() const {
  std::vector<std::string> n;
  for (auto& [k, v] : _byName) n.push_back(k);
  // The hash map has no fixed order; sorting makes the list the same on every run.
  std::sort(n.begin(), n.end());
  return n;
}

}  // namespace engine
