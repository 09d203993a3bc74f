#pragma once
// Starts the analytics client: runs its dependency check at creation and, once the check has
// published the client's app, announces readiness on the main loop with Initialized.

#include <atomic>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/di/Container.h"
#include "engine/platform/AnalyticsClient.h"
#include "framework/analytics/AnalyticsSettingsSO.h"

namespace Tavrin {

class AnalyticsBackendManager : public engine::Component, public engine::di::Injectable {
 public:
  static constexpr const char* kInitializedLine = "Analytics SDK initialized";
  static constexpr const char* kDependencyFailedLine = "Could not resolve all analytics SDK dependencies: ";

  AnalyticsBackendManager();

  // Null until the dependency check has succeeded. Written once by the check's thread.
  engine::AnalyticsApp* App() const { return _check->app.load(std::memory_order_acquire); }
  void SetApp(engine::AnalyticsApp* app) { _check->app.store(app, std::memory_order_release); }
  bool IsInitialized() const { return App() != nullptr; }
  // Raised once, on the main loop, after App has been set.
  engine::Event<> Initialized;

  void Inject(engine::di::Container& container) override;
  // For objects built by hand; the container sets it otherwise.
  void SetClient(engine::AnalyticsClient* client) { _client = client; }
  void SetSettings(std::shared_ptr<Services::Analytics::AnalyticsSettingsSO> settings) { _settings = std::move(settings); }

  static void Describe(engine::TypeBuilder<AnalyticsBackendManager>& t) {
    t.Field("_settings", &AnalyticsBackendManager::_settings);
  }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  // What the check's thread hands over: shared, so a late completion never reaches a
  // destroyed component.
  struct CheckState {
    std::atomic<engine::AnalyticsApp*> app{nullptr};
    std::atomic<std::int32_t> failed{-1};  // the failure status, -1 while none
  };

  engine::Routine WaitBackendInit();

  std::shared_ptr<CheckState> _check;
  std::shared_ptr<Services::Analytics::AnalyticsSettingsSO> _settings;
  engine::AnalyticsClient* _client = nullptr;  // a system of the world: lives as long as it
};

}  // namespace Tavrin
