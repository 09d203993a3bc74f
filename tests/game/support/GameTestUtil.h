#pragma once
// Small helpers for the game tests: code run inside a physics step, as trigger handlers are.

#include <functional>
#include <vector>

#include "engine/core/Component.h"

namespace testing_support {

// Runs each queued call at the next physics step, where the scaled delta is the step length.
class PhysicsCall : public engine::Component {
 public:
  void Queue(std::function<void()> fn) { _calls.push_back(std::move(fn)); }

 protected:
  void OnPhysicsStep() override {
    auto calls = std::move(_calls);
    _calls.clear();
    for (auto& c : calls) c();
  }

 private:
  std::vector<std::function<void()>> _calls;
};

}  // namespace testing_support
