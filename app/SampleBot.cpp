/*
 * Plays the sample game through its own screens and the jump key, and reports how it ended. Each
 * frame the bot deals with the first thing that applies: the consent screen, a win or loss, the
 * main menu, and only then the ball. Steer aims at the next gap and taps when the ball has sunk
 * far enough below its middle. Once the result is no longer Playing the bot does nothing more, and
 * the headless loop stops on that.
 */
#include "app/SampleBot.h"

#include <iostream>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/ui/Selectable.h"
#include "sample/GameController.h"
#include "sample/ObstacleController.h"
#include "sample/Player.h"
#include "shell/screens/LostScreen.h"
#include "shell/screens/MainMenuScreen.h"
#include "shell/screens/PrivatePolicyScreen.h"
#include "shell/screens/WinScreen.h"

namespace app {

namespace {

// Returns the first match in root order, or null. The bot searches anew each frame, so it holds no
// pointer to a screen or object that may be gone by the next.
template <class T>
T* FindLive(engine::World& world) {
  for (engine::GameObject* root : world.RootObjects())
    if (T* c = root->GetComponentInChildren<T>()) return c;
  return nullptr;
}

// True means only that the button existed and was clicked, not that the click had an effect.
bool Press(const engine::Handle<engine::Button>& button) {
  engine::Button* b = button.Get();
  if (!b) return false;
  b->Click();
  return true;
}

// The ball's radius as the sample's scene makes it: half a unit.
constexpr float kBallRadius = 0.5f;
// Frames between two taps: a tap is down for one frame and up the next.
constexpr std::uint64_t kTapSpacing = 3;

}  // namespace

void SampleBot::OnFrame() {
  if (_result != Outcome::Playing) return;
  engine::World& w = world();
  if (auto* consent = FindLive<TavrinDemo::BasicScreens::PrivatePolicyScreen>(w); consent && consent->IsOpened()) {
    Press(consent->agreeWithTermButton);
    return;
  }
  auto* game = FindLive<TavrinDemo::GameController>(w);
  if (auto* win = FindLive<TavrinDemo::BasicScreens::WinScreen>(w); win && win->IsOpened()) {
    // The last known score is kept if the game controller has already gone.
    _score = game ? game->Score() : _score;
    _result = Outcome::Won;
    return;
  }
  if (auto* lost = FindLive<TavrinDemo::BasicScreens::LostScreen>(w); lost && lost->IsOpened()) {
    _score = game ? game->Score() : _score;
    _result = Outcome::Lost;
    return;
  }
  if (auto* menu = FindLive<TavrinDemo::BasicScreens::MainMenuScreen>(w); menu && menu->IsOpened()) {
    // If the button is not there yet, _pressedPlay stays false and the next frame tries again;
    // after one click Play is not pressed twice.
    if (!_pressedPlay) _pressedPlay = Press(menu->playButton);
    return;
  }
  if (game) _score = game->Score();
  Steer();
}

void SampleBot::Steer() {
  engine::World& w = world();
  auto* player = FindLive<TavrinDemo::Player>(w);
  auto* obstacles = FindLive<TavrinDemo::ObstacleController>(w);
  if (!player || !obstacles) return;
  auto* body = player->GetComponent<engine::Rigidbody2D>();
  if (!body) return;
  const std::uint64_t frame = w.time().FrameCount();
  // The round waits for the first jump.
  if (auto* game = FindLive<TavrinDemo::GameController>(w); game && game->WaitingForFirstJump()) {
    // After a tap at frame 10 the next one can come at frame 13.
    if (frame >= _lastTap + kTapSpacing) {
      w.input().TapKey(engine::Key::Space);
      _lastTap = frame;
      ++_jumps;
    }
    return;
  }
  if (w.time().TimeScale() == 0) return;
  const glm::vec3 at = player->transform().Position();
  // The middle of the next gap the ball has not cleared yet; before the first one, the middle
  // of the gaps to come.
  float target = (obstacles->heightRange.x + obstacles->heightRange.y) * 0.5f +
                 (obstacles->gapRange.x + obstacles->gapRange.y) * 0.25f;
  // With heights from -1 to 3 and gaps from 3 to 5, the target so far is 1 + 2 = 3, half the
  // average gap above the average height. The spawn point's own height shifts it.
  if (engine::GameObject* spawn = obstacles->obstaclesSpawnPosition.Get()) target += spawn->transform().Position().y;
  // The first obstacle not yet passed sets the target, so this relies on the list running from the
  // nearest to the farthest.
  for (const engine::Handle<TavrinDemo::Obstacle>& h : obstacles->Obstacles()) {
    const TavrinDemo::Obstacle* o = h.Get();
    if (!o) continue;
    const glm::vec3 origin = o->transform().Position();
    // With a column 1 wide and the ball at x = 0, the obstacle counts as passed once its centre is
    // left of -1, when the whole ball is clear of it.
    if (origin.x + o->columnWidth * 0.5f < at.x - kBallRadius) continue;  // already behind the ball
    target = origin.y + o->Height() + o->Gap() * 0.5f;
    break;
  }
  // A jump lifts the ball about two units: jumping from a little below the middle
  // keeps it bobbing about the middle of the gap.
  constexpr float kJumpFromBelowMiddle = 1.0f;
  // For a target of 3 the bot taps below 2, and the lift carries the ball to about 4. It waits
  // until the ball has stopped rising, so that jumps do not pile up.
  if (at.y < target - kJumpFromBelowMiddle && body->Velocity().y <= 0 && frame >= _lastTap + kTapSpacing) {
    w.input().TapKey(engine::Key::Space);
    _lastTap = frame;
    ++_jumps;
  }
}

// The holder is kept across scene unloads so that one bot can follow the game from the menu into
// play. Callers get a handle, which can be tested after the object is destroyed.
engine::Handle<SampleBot> AddSampleBot(engine::World& world) {
  engine::GameObject& holder = world.CreateObject("Sample bot");
  world.KeepAcrossUnloads(holder);
  return engine::Handle<SampleBot>(holder.AddComponent<SampleBot>());
}

// Returns 0 only for a win; a loss, running out of frames or losing the bot gives 1.
int PlaySampleHeadless(engine::World& world, const engine::Handle<SampleBot>& bot, std::int64_t frames) {
  const double step = world.time().FixedDeltaTime();
  std::int64_t n = 0;
  // The handle is tested before each look at the result, because a step may destroy the bot.
  while (n < frames && bot && bot->Result() == SampleBot::Outcome::Playing) {
    world.Step(step);
    ++n;
  }
  if (!bot) {
    std::cout << "sample: the bot was destroyed before the game ended\n";
    return 1;
  }
  const double played = world.time().TimeSinceStart();
  if (bot->Result() == SampleBot::Outcome::Playing) {
    std::cout << "sample: no win within " << frames << " frames (" << played << " s); score " << bot->Score() << "\n";
    return 1;
  }
  const bool won = bot->Result() == SampleBot::Outcome::Won;
  std::cout << "sample: " << (won ? "won" : "lost") << " with score " << bot->Score() << " after " << played << " s (" << n
            << " frames, " << bot->Jumps() << " jumps)\n";
  return won ? 0 : 1;
}

}  // namespace app
