#pragma once
// The game's one door to analytics: named events with typed parameters, and user properties.

#include <string>
#include <vector>

#include "framework/analytics/AnalyticsParameter.h"

namespace Tavrin::Services::Analytics {

class IAnalyticsManager {
 public:
  virtual ~IAnalyticsManager() = default;
  // The parameters are moved in and kept as they are until they are sent.
  virtual void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) = 0;
  virtual void SetProperty(const std::string& name, const std::string& value) = 0;
};

}  // namespace Tavrin::Services::Analytics
