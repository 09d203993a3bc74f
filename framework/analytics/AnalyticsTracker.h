#pragma once
// Turns any signal type into an analytics event without parameters.
//
//   tracker.SubscribeSignal<WinSignal>("win");   // every WinSignal logs "win"

#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "framework/analytics/IAnalyticsManager.h"

namespace Tavrin::Services::Analytics {

class AnalyticsTracker : public engine::Component, public engine::di::Injectable {
 public:
  // The first name given for a type stays; a second call for it does nothing.
  template <class T>
  void SubscribeSignal(const std::string& eventName) {
    if (!_eventNames.emplace(std::type_index(typeid(T)), eventName).second) return;
    _bus->Subscribe<T>(this, &AnalyticsTracker::LogSignal<T>);
  }

  void Inject(engine::di::Container& container) override {
    _bus = &container.Resolve<engine::di::SignalBus>();
    _analyticsManager = &container.Resolve<IAnalyticsManager>();
  }
  void SetCollaborators(engine::di::SignalBus* bus, IAnalyticsManager* manager) {
    _bus = bus;
    _analyticsManager = manager;
  }

 private:
  // The signal's own fields are not logged.
  template <class T>
  void LogSignal(const T&) {
    _analyticsManager->LogEvent(_eventNames.at(std::type_index(typeid(T))), {});
  }

  engine::di::SignalBus* _bus = nullptr;
  IAnalyticsManager* _analyticsManager = nullptr;
  std::unordered_map<std::type_index, std::string> _eventNames;
};

}  // namespace Tavrin::Services::Analytics
