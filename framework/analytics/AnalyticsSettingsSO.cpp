/*
 * Copies the settings asset field by field into the struct the analytics client takes, and
 * registers that asset and three components under fixed string names. Nothing is range-checked in
 * the copy; only the two counts are adjusted.
 */
#include "framework/analytics/AnalyticsSettingsSO.h"

#include <algorithm>

#include "engine/assets/AssetTypes.h"
#include "framework/analytics/AnalyticsBackendManager.h"
#include "framework/analytics/AnalyticsTracker.h"
#include "framework/analytics/BackendAnalyticsManager.h"

namespace Tavrin::Services::Analytics {

engine::AnalyticsSettings AnalyticsSettingsSO::ToSettings() const {
  engine::AnalyticsSettings s;
  s.endpoint = endpoint;
  for (const AnalyticsHeader& h : headers) s.headers.emplace_back(h.name, h.value);
  // Raised to 0 before the cast because a negative number would wrap to a huge std::size_t: -5
  // goes out as 0, 200 stays 200.
  s.maxOutboxRecords = static_cast<std::size_t>(std::max(maxOutboxRecords, 0));
  s.batchSize = static_cast<std::size_t>(std::max(batchSize, 0));
  s.retryInitialSeconds = retryInitialSeconds;
  s.retryMaxSeconds = retryMaxSeconds;
  s.requestTimeoutSeconds = requestTimeoutSeconds;
  return s;
}

void RegisterAnalyticsTypes() {
  engine::RegisterConfigAsset<AnalyticsSettingsSO>("AnalyticsSettingsSO", AnalyticsSettingsSO::kMenuPath,
                                                   AnalyticsSettingsSO::kDefaultName);
  auto& r = engine::TypeRegistry::Instance();
  r.Register<Tavrin::AnalyticsBackendManager>("AnalyticsBackendManager");
  r.Register<Backend::BackendAnalyticsManager>("BackendAnalyticsManager");
  r.Register<AnalyticsTracker>("AnalyticsTracker");
}

}  // namespace Tavrin::Services::Analytics
