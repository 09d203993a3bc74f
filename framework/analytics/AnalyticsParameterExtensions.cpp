/*
 * Converts one parameter at the moment its event is sent, by testing the stored std::any against
 * three types and copying out the one that matches.
 */
#include "framework/analytics/AnalyticsParameterExtensions.h"

#include <stdexcept>

#include "engine/di/SignalBus.h"

namespace Tavrin::Services::Analytics::Backend {

engine::AnalyticsParam AnalyticsParameterExtensions::ToBackendParameter(const AnalyticsParameter& p) {
  const std::type_info& type = p.Value.type();
  // The match is exact, with no widening: a float or a 32-bit integer stored through the std::any
  // constructor matches none of the three and reaches the throw.
  if (type == typeid(double)) return {p.Name, std::any_cast<double>(p.Value)};
  if (type == typeid(std::int64_t)) return {p.Name, std::any_cast<std::int64_t>(p.Value)};
  if (type == typeid(std::string)) return {p.Name, std::any_cast<const std::string&>(p.Value)};
  throw std::out_of_range("analytics parameter '" + p.Name + "' holds " +
                          (p.Value.has_value() ? engine::di::TypeName(type) : std::string("no value")) +
                          ", not a double, a 64-bit integer or a string");
}

}  // namespace Tavrin::Services::Analytics::Backend
