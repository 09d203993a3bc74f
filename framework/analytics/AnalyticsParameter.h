#pragma once
// One event parameter: a name and a value. Only a double, a 64-bit integer or a string can be
// sent; a value of any other type can be stored through the untyped constructor and is
// refused when it is converted. Give 32-bit numbers to the 64-bit or double constructor
// (a plain `int` is ambiguous on purpose and does not compile).

#include <any>
#include <cstdint>
#include <string>
#include <utility>

namespace Tavrin::Services::Analytics {

struct AnalyticsParameter {
  std::string Name;
  std::any Value;

  AnalyticsParameter(std::string name, double value) : Name(std::move(name)), Value(value) {}
  AnalyticsParameter(std::string name, std::int64_t value) : Name(std::move(name)), Value(value) {}
  AnalyticsParameter(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}
  AnalyticsParameter(std::string name, const char* value) : Name(std::move(name)), Value(std::string(value)) {}
  // The value unchanged, of any type (an empty std::any is no value).
  AnalyticsParameter(std::string name, std::any value) : Name(std::move(name)), Value(std::move(value)) {}
};

}  // namespace Tavrin::Services::Analytics
