/*
 * Gives each test world the same random sequence and lets a test record log messages through a
 * subscription.
 */
#include "tests/support/TestWorld.h"

#include <cstdlib>

#include "engine/core/Random.h"

namespace testing_support {

TestWorld::TestWorld() {
  engine::Random::Seed(12345);
  engine::Log::SetConsoleEnabled(std::getenv("SWAYSHOT_TEST_LOG") != nullptr);
}

void TestWorld::RunFor(double seconds, double dt) {
  // Adding 0.5 rounds to the nearest frame: 0.3 / 0.1 comes out just under 3 and would otherwise
  // truncate to 2.
  const int frames = static_cast<int>(seconds / dt + 0.5);
  Frames(frames, dt);
}

LogCapture::LogCapture() {
  _id = engine::Log::MessageReceived().Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
    _lines.push_back(text);
    types.push_back(type);
  });
}

// The callback holds this, so it must be unsubscribed before the object goes.
LogCapture::~LogCapture() { engine::Log::MessageReceived().Unsubscribe(_id); }

bool LogCapture::Contains(const std::string& part) const {
  for (auto& l : _lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace testing_support
