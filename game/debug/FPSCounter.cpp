/*
 * Measures the rate from each frame's unscaled time, while a separate endless routine copies the
 * latest value to the label.
 */
#include "game/debug/FPSCounter.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"

void FPSCounter::OnCreate() {
  _counterText = GetComponent<engine::TextLabel>();
  if (!_counterText) engine::Log::Error("frame-rate counter '{}' has no text label on its object", gameObject().Name());
}

void FPSCounter::OnFirstFrame() { StartRoutine(RefreshingCounterRoutine()); }

void FPSCounter::OnFrame() {
  const float dt = time().UnscaledDeltaTime();
  // The last frame's rate, not a mean, cut to a whole number: 0.016 s gives 62. A zero step yields
  // 0 instead of a division by zero.
  _avgFrameRate = dt > 0 ? static_cast<std::int32_t>(1.0f / dt) : 0;
}

engine::Routine FPSCounter::RefreshingCounterRoutine() {
  for (;;) {
    if (engine::TextLabel* label = _counterText.Get()) label->SetText(std::to_string(_avgFrameRate) + kSuffix);
    co_await engine::Seconds{0.25};
  }
}
