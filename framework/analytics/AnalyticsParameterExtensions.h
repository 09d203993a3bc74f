#pragma once
// Turns the game's parameters into the analytics client's.

#include "engine/platform/AnalyticsTypes.h"
#include "framework/analytics/AnalyticsParameter.h"

namespace Tavrin::Services::Analytics::Backend {

class AnalyticsParameterExtensions {
 public:
  // By the exact type of the value: double, 64-bit integer or string. Anything else, and no
  // value, throws std::out_of_range naming the parameter and the type it holds.
  static engine::AnalyticsParam ToBackendParameter(const AnalyticsParameter& parameter);
};

}  // namespace Tavrin::Services::Analytics::Backend
