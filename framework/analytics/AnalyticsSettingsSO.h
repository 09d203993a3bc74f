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

  // As the client takes them; the client refuses what is out of range (a count of 0 or
  // below is never clamped into a working one).
  engine::AnalyticsSettings ToSettings() const;

  // A settings file waits at least this long between attempts: a collector in trouble gets
  // at most two requests a second from one game (the client's own floor is lower, for tests).
  static constexpr float kMinRetrySeconds = 0.5F;

  // Every number has its range, which loading (and so validate) holds it to.
  static void Describe(engine::TypeBuilder<AnalyticsSettingsSO>& t) {
    using S = engine::AnalyticsSettings;
    t.Field("endpoint", &AnalyticsSettingsSO::endpoint)
        .Field("headers", &AnalyticsSettingsSO::headers)
        .Field("maxOutboxRecords", &AnalyticsSettingsSO::maxOutboxRecords, 1, static_cast<std::int32_t>(S::kMaxOutboxRecordsLimit))
        .Field("batchSize", &AnalyticsSettingsSO::batchSize, 1, static_cast<std::int32_t>(S::kBatchSizeLimit))
        .Field("retryInitialSeconds", &AnalyticsSettingsSO::retryInitialSeconds, kMinRetrySeconds,
               static_cast<float>(S::kMaxRetrySeconds))
        .Field("retryMaxSeconds", &AnalyticsSettingsSO::retryMaxSeconds, kMinRetrySeconds, static_cast<float>(S::kMaxRetrySeconds))
        .Field("requestTimeoutSeconds", &AnalyticsSettingsSO::requestTimeoutSeconds,
               static_cast<float>(S::kMinRequestTimeoutSeconds), static_cast<float>(S::kMaxRequestTimeoutSeconds));
  }
};

// Registers the settings asset and the analytics components with the type registry.
void RegisterAnalyticsTypes();

}  // namespace Tavrin::Services::Analytics
