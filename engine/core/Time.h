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
  // Every clock at once. A replay carries them: timers compare against these sums, and where
  // the physics steps fall among the frames (the phase) decides the play as much as the inputs.
  struct Clocks {
    double time = 0, fixedTime = 0, realTime = 0, unscaledTime = 0;
    double stepPhase = 0;  // scaled time gathered toward the next physics step
    float timeScale = 1;
  };
  Clocks GetClocks() const { return {_time, _fixedTime, _realTime, _unscaledTime, _accumulator, _timeScale}; }
  // Takes effect from the next frame on (routines read the clocks as a frame starts).
  void SetClocks(const Clocks& c) {
    _time = c.time;
    _fixedTime = c.fixedTime;
    _realTime = c.realTime;
    _unscaledTime = c.unscaledTime;
    _accumulator = c.stepPhase >= 0 && c.stepPhase < _fixedDelta ? c.stepPhase : 0;
    SetTimeScale(c.timeScale);
  }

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
