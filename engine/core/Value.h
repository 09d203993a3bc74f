#pragma once
// A neutral data tree: what an asset file holds, independent of its text format.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value {
 public:
  using Array = std::vector<Value>;
  using Map = std::vector<std::pair<std::string, Value>>;  // keeps the file's order

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : _v(b) {}
  Value(std::int32_t i) : _v(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : _v(i) {}
  Value(std::uint32_t i) : _v(static_cast<std::int64_t>(i)) {}
  Value(float d) : _v(static_cast<double>(d)) {}
  Value(double d) : _v(d) {}
  Value(const char* s) : _v(std::string(s)) {}
  Value(std::string s) : _v(std::move(s)) {}
  Value(Array a) : _v(std::move(a)) {}
  Value(Map m) : _v(std::move(m)) {}

  // Destroys nested arrays and maps without recursion, so a tree of any depth is freed
  // without running out of stack.
  ~Value();
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;

  bool IsNull() const { return _v.index() == 0; }
  bool IsBool() const { return std::holds_alternative<bool>(_v); }
  bool IsInt() const { return std::holds_alternative<std::int64_t>(_v); }
  bool IsDouble() const { return std::holds_alternative<double>(_v); }
  bool IsNumber() const { return IsInt() || IsDouble(); }
  bool IsString() const { return std::holds_alternative<std::string>(_v); }
  bool IsArray() const { return std::holds_alternative<Array>(_v); }
  bool IsMap() const { return std::holds_alternative<Map>(_v); }

  bool AsBool() const { return std::get<bool>(_v); }
  std::int64_t AsInt() const { return std::get<std::int64_t>(_v); }
  double AsNumber() const { return IsInt() ? static_cast<double>(AsInt()) : std::get<double>(_v); }
  const std::string& AsString() const { return std::get<std::string>(_v); }
  const Array& AsArray() const { return std::get<Array>(_v); }
  Array& AsArray() { return std::get<Array>(_v); }
  const Map& AsMap() const { return std::get<Map>(_v); }
  Map& AsMap() { return std::get<Map>(_v); }

  // Map access: nullptr when absent.
  const Value* Find(std::string_view key) const;
  // Map access: adds the key when absent; turns a null into a map.
  Value& operator[](std::string_view key);

  // "null", "a boolean", "a number", ...: for error messages.
  const char* KindName() const;

  friend bool operator==(const Value& a, const Value& b) { return a._v == b._v; }

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Map> _v;
};

}  // namespace engine
