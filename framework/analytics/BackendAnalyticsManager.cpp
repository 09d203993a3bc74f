/*
 * Passes events and properties to the client when there is one and otherwise holds them in two
 * queues. Each call decides afresh by asking the backend manager through App(). OnCreate
 * subscribes to the manager's Initialized signal, whose handler replays the queues through the
 * same LogEvent and SetProperty, so the manager has to be set before OnCreate runs.
 */
#include "framework/analytics/BackendAnalyticsManager.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "framework/analytics/AnalyticsParameterExtensions.h"

namespace Tavrin::Services::Analytics::Backend {

void BackendAnalyticsManager::Inject(engine::di::Container& container) {
  _backendManager = &container.Resolve<AnalyticsBackendManager>();
}

// Null both without a backend manager and while the manager has no client yet; callers treat the
// two alike and queue.
engine::AnalyticsApp* BackendAnalyticsManager::App() const {
  const AnalyticsBackendManager* m = _backendManager.Get();
  return m ? m->App() : nullptr;
}

void BackendAnalyticsManager::OnCreate() {
  AnalyticsBackendManager* m = _backendManager.Get();
  if (m && !m->App()) m->Initialized.Subscribe(this, &BackendAnalyticsManager::OnBackendManagerInitialized);
}

void BackendAnalyticsManager::LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) {
  engine::AnalyticsApp* app = App();
  if (!app) {
    _eventsQueue.emplace_back(name, std::move(parameters));
    return;
  }
  // Everything is converted before the client is called, so a bad third parameter cannot leave an
  // event half sent.
  std::vector<engine::AnalyticsParam> converted;
  converted.reserve(parameters.size());
  for (const AnalyticsParameter& p : parameters) converted.push_back(AnalyticsParameterExtensions::ToBackendParameter(p));
  app->LogEvent(name, converted);
}

void BackendAnalyticsManager::SetProperty(const std::string& name, const std::string& value) {
  if (engine::AnalyticsApp* app = App())
    app->SetUserProperty(name, value);
  else
    _propertiesQueue.emplace_back(name, value);
}

void BackendAnalyticsManager::OnBackendManagerInitialized() {
  // Taken out first: the queues are not consulted again.
  auto events = std::move(_eventsQueue);
  auto properties = std::move(_propertiesQueue);
  // A moved-from deque has no guaranteed contents. Clearing comes before the replay because
  // LogEvent and SetProperty queue again if App() is still null, and those entries must survive.
  _eventsQueue.clear();
  _propertiesQueue.clear();
  for (auto& [name, parameters] : events) {
    try {
      LogEvent(name, std::move(parameters));
    } catch (const std::out_of_range& e) {
      engine::Log::Error("{}{}: {}", kSkippedLine, name, e.what());
    }
  }
  for (const auto& [name, value] : properties) SetProperty(name, value);
}

}  // namespace Tavrin::Services::Analytics::Backend
