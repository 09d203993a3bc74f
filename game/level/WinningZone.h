#pragma once
// A trigger volume inside a level: the runner entering it wins the level.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

class WinningZone : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;
  // Every entry of the runner wins again; the level manager counts each.
  void OnTriggerEnter(engine::Collider& other) override;

  // Where no container injects it.
  void SetBus(engine::di::SignalBus* bus) { _bus = bus; }

  static void Describe(engine::TypeBuilder<WinningZone>&) {}

 private:
  engine::di::SignalBus* _bus = nullptr;
};
