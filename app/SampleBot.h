#pragma once
// Plays the 2D sample as a player would, through its real screens: agrees to the terms, presses
// play, and taps the jump key whenever the ball is below the middle of the next gap and no
// longer rising. It stops at the win or the lost screen and keeps the score it saw.

#include <cstdint>

#include "engine/core/Component.h"

namespace engine {
class World;
}

namespace app {

// Frames a headless bot run of the sample gets (--bot excludes --frames): a minute of play.
inline constexpr std::int64_t kSampleBotFrames = 3000;

class SampleBot : public engine::Component {
 public:
  enum class Outcome : std::int32_t { Playing = 0, Won = 1, Lost = 2 };

  Outcome Result() const { return _result; }
  std::int32_t Score() const { return _score; }
  std::int32_t Jumps() const { return _jumps; }

 protected:
  void OnFrame() override;

 private:
  void Steer();

  Outcome _result = Outcome::Playing;
  std::int32_t _score = 0;
  std::int32_t _jumps = 0;
  std::uint64_t _lastTap = 0;
  bool _pressedPlay = false;
};

// Puts a bot into the world, kept across scene loads.
engine::Handle<SampleBot> AddSampleBot(engine::World& world);
// Steps the world at its physics step until the bot sees the win or the lost screen, or
// `frames` have run. Prints how it went and the score; returns the exit code: 0 only for a win.
int PlaySampleHeadless(engine::World& world, const engine::Handle<SampleBot>& bot, std::int64_t frames);

}  // namespace app
