#pragma once
// The headless world for tests: frames of exactly one physics step (0.02 s) by default,
// a fixed random seed, and the log kept off the console unless SWAYSHOT_TEST_LOG is set.

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace testing_support {

class TestWorld : public engine::World {
 public:
  static constexpr double kStep = 0.02;

  TestWorld();
  // One frame of `dt` real seconds.
  void Frame(double dt = kStep) { Step(dt); }
  void Frames(int n, double dt = kStep) { StepFrames(n, dt); }
  // Frames until `seconds` of real time have passed.
  void RunFor(double seconds, double dt = kStep);
};

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& Lines() const { return _lines; }
  bool Contains(const std::string& part) const;
  std::vector<engine::LogType> types;

 private:
  std::vector<std::string> _lines;
  engine::SubscriptionId _id;
};

}  // namespace testing_support
