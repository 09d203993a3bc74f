#include "framework/analytics/AnalyticsBackendManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Tavrin {

AnalyticsBackendManager::AnalyticsBackendManager() : _check(std::make_shared<CheckState>()) {}

void AnalyticsBackendManager::Inject(engine::di::Container& container) { _client = &container.Resolve<engine::AnalyticsClient>(); }

void AnalyticsBackendManager::OnCreate() {
  if (!_client) {
    engine::Log::Error("configuration error: AnalyticsBackendManager on '{}' has no analytics client", gameObject().Name());
    return;
  }
  const engine::AnalyticsSettings settings = _settings ? _settings->ToSettings() : engine::AnalyticsSettings{};
  engine::AnalyticsClient* client = _client;
  _client->CheckAndFixDependenciesAsync(settings, [state = _check, client](engine::AnalyticsDependencyStatus status) {
    // On the check's thread: only the store of the handle (or of the failure, which the main
    // loop logs: the engine log is not for other threads).
    if (status == engine::AnalyticsDependencyStatus::Available)
      state->app.store(client->DefaultApp(), std::memory_order_release);
    else
      state->failed.store(static_cast<std::int32_t>(status), std::memory_order_release);
  });
}

void AnalyticsBackendManager::OnFirstFrame() { StartRoutine(WaitBackendInit()); }

engine::Routine AnalyticsBackendManager::WaitBackendInit() {
  const std::shared_ptr<CheckState> check = _check;
  // Named waits: g++ 12 mishandles a braced temporary holding a lambda inside co_await.
  engine::Until checked{[check] { return check->app.load() != nullptr || check->failed.load() >= 0; }};
  if (!App()) {
    co_await checked;
  }
  if (!App()) {
    const auto status = static_cast<engine::AnalyticsDependencyStatus>(check->failed.load());
    engine::Log::Error("{}{} ({})", kDependencyFailedLine, engine::AnalyticsDependencyStatusName(status), _client->CheckProblem());
    // Analytics stay off for this run; everything logged stays queued.
    engine::Until ready{[check] { return check->app.load() != nullptr; }};
    co_await ready;
  }
  engine::Log::Info(kInitializedLine);
  Initialized.Invoke();
}

}  // namespace Tavrin
