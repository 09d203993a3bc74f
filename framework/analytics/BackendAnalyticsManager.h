#pragma once
// The analytics service over the analytics client: forwards events and user properties once
// the client is ready and queues everything logged before, sending the queue, oldest first,
// when the backend manager announces readiness.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "framework/analytics/AnalyticsBackendManager.h"
#include "framework/analytics/IAnalyticsManager.h"

namespace Tavrin::Services::Analytics::Backend {

class BackendAnalyticsManager : public engine::Component,
                                public engine::di::Injectable,
                                public Tavrin::Services::Analytics::IAnalyticsManager {
 public:
  static constexpr const char* kSkippedLine = "Analytics event skipped: ";

  // Ready: converts every parameter (a parameter that cannot be converted throws
  // std::out_of_range and nothing is sent) and sends. Not ready: queues.
  void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) override;
  void SetProperty(const std::string& name, const std::string& value) override;
  // Sends the queued events, then the queued properties. An event whose parameters cannot
  // be converted is logged and skipped; the rest still go.
  void OnBackendManagerInitialized();

  std::size_t QueuedEvents() const { return _eventsQueue.size(); }
  std::size_t QueuedProperties() const { return _propertiesQueue.size(); }

  void Inject(engine::di::Container& container) override;
  void SetBackendManager(AnalyticsBackendManager* manager) { _backendManager = manager; }

 protected:
  void OnCreate() override;

 private:
  engine::AnalyticsApp* App() const;

  engine::Handle<AnalyticsBackendManager> _backendManager;
  std::deque<std::pair<std::string, std::vector<AnalyticsParameter>>> _eventsQueue;
  std::deque<std::pair<std::string, std::string>> _propertiesQueue;
};

}  // namespace Tavrin::Services::Analytics::Backend
