#pragma once
// The clocks of one world. Scaled time stops at time scale 0; real time never stops.
// Inside a physics step DeltaTime() is the physics step length.

#include <cstdint>

namespace engine {

class Time {
 public:
  static constexpr double kMaxFrameDelta = 1.0 / 3.0;

  double TimeSinceStart() const { return _inFixedStep ? _fixedTime : _time; }
  float DeltaTime() const { return _inFixedStep ? _fixedDelta : _delta; }
  float UnscaledDeltaTime() const { return _unscaledDelta; }
  // Scaled time of the current frame, also inside physics steps.
  double FrameTime() const { return _time; }
  double RealTimeSinceStart() const { return _realTime; }
  double UnscaledTime() const { return _unscaledTime; }
  float FixedDeltaTime() const { return _fixedDelta; }
  void SetFixedDeltaTime(float step) { _fixedDelta = step > 0 ? step : _fixedDelta; }
  float TimeScale() const { return _timeScale; }
  void SetTimeScale(float scale) { _timeScale = scale < 0 ? 0 : scale; }
  std::uint64_t FrameCount() const { return _frame; }
  bool InFixedStep() const { return _inFixedStep; }

 private:
  friend class World;
  double _time = 0, _fixedTime = 0, _realTime = 0, _unscaledTime = 0;
  double _accumulator = 0;
  float _delta = 0, _unscaledDelta = 0;
  float _fixedDelta = 0.02f;
  float _timeScale = 1;
  std::uint64_t _frame = 0;
  bool _inFixedStep = false;
};

}  // namespace engine
