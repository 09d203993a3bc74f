#pragma once
// Where the analytics client sends its events, as a configuration asset. The collector
// address and the headers can be overridden by the environment (SWAYSHOT_ANALYTICS_ENDPOINT,
// SWAYSHOT_ANALYTICS_HEADERS); with no address the events stay in the outbox.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/platform/AnalyticsTypes.h"

namespace Tavrin::Services::Analytics {

// A header the collector needs (an API key, a tenant). Its value is sent and never logged.
struct AnalyticsHeader {
  std::string name;
  std::string value;

  static void Describe(engine::TypeBuilder<AnalyticsHeader>& t) {
    t.Field("name", &AnalyticsHeader::name).Field("value", &AnalyticsHeader::value);
  }
};

struct AnalyticsSettingsSO {
  static constexpr const char* kMenuPath = "Tavrin/Analytics Settings SO";
  static constexpr const char* kDefaultName = "Analytics settings";

  std::string endpoint;
  std::vector<AnalyticsHeader> headers;
  std::int32_t maxOutboxRecords = 10000;
  std::int32_t batchSize = 200;
  float retryInitialSeconds = 1;
  float retryMaxSeconds = 300;
  float requestTimeoutSeconds = 15;

  // As the client takes them (counts below 1 become 1).
  engine::AnalyticsSettings ToSettings() const;

  static void Describe(engine::TypeBuilder<AnalyticsSettingsSO>& t) {
    t.Field("endpoint", &AnalyticsSettingsSO::endpoint)
        .Field("headers", &AnalyticsSettingsSO::headers)
        .Field("maxOutboxRecords", &AnalyticsSettingsSO::maxOutboxRecords)
        .Field("batchSize", &AnalyticsSettingsSO::batchSize)
        .Field("retryInitialSeconds", &AnalyticsSettingsSO::retryInitialSeconds)
        .Field("retryMaxSeconds", &AnalyticsSettingsSO::retryMaxSeconds)
        .Field("requestTimeoutSeconds", &AnalyticsSettingsSO::requestTimeoutSeconds);
  }
};

// Registers the settings asset and the analytics components with the type registry.
void RegisterAnalyticsTypes();

}  // namespace Tavrin::Services::Analytics
