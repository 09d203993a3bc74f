// The shipped game scene, headless, with a fixed seed and a scripted player, plays the same way
// every time: in a fresh world, in a second one in the same process, and after the scene is
// unloaded and loaded again. What is compared is a hash of every object's placement (and
// active flag) taken along the run, and the score.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/Bootstrap.h"
#include "app/GameStart.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/level/Score.h"
#include "game/movement/TappingButton.h"
#include "tests/app/GameDriver.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr std::uint64_t kSeed = 7;

// FNV-1a over the bytes of what is added: a change in any bit of any placement shows.
class StateHash {
 public:
  template <class T>
  void Add(const T& v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    for (unsigned char b : bytes) Byte(b);
  }
  void Add(const std::string& s) {
    for (unsigned char c : s) Byte(c);
    Byte(0);
  }
  std::uint64_t Value() const { return _h; }

 private:
  void Byte(unsigned char b) {
    _h ^= b;
    _h *= 1099511628211ull;
  }
  std::uint64_t _h = 14695981039346656037ull;
};

void AddHierarchy(StateHash& h, engine::GameObject& g) {
  const engine::Transform& t = g.transform();
  h.Add(g.Name());
  h.Add(g.ActiveSelf());
  const glm::vec3 p = t.Position(), s = t.LocalScale();
  const glm::quat r = t.Rotation();
  for (float f : {p.x, p.y, p.z, r.w, r.x, r.y, r.z, s.x, s.y, s.z}) h.Add(f);
  for (engine::Transform* child : t.Children()) AddHierarchy(h, child->gameObject());
}

// One play of the shipped game by a scripted player, through its screens as a person plays:
// it agrees to the terms, plays with the gun the inventory offers, goes on (or retries) whenever
// a level ends, and taps the screen now and then, for a fixed span of game time; a state hash
// is taken every few frames. Every step of the loop is one frame.
class ScriptedPlay {
 public:
  static constexpr int kFrames = 600;

  ScriptedPlay(testing_support::TestWorld& world, testing_support::GameDriver& game) : _world(world), _game(game) {}

  std::uint64_t Run() {
    engine::Random::Seed(kSeed);
    _world.Frames(3);  // the level comes in on the second frame, its controls live on the third
    auto* tapArea = _world.Find("Tap area")->GetComponent<TappingButton>();
    tapArea->ButtonTapped.Subscribe([this] { ++_taps; }, tapArea);
    int levelsEnded = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      if (_game.Open("Consent screen")) {
        _game.AgreeToTerms();
      } else if (_game.Open("Win screen")) {
        ++levelsEnded;
        _game.Press("Win screen", "Next button");
      } else if (_game.Open("Lost screen")) {
        ++levelsEnded;
        _game.Press("Lost screen", "Restart button");
      } else if (_game.Open("Inventory screen")) {
        _game.Press("Inventory screen", "Play button");
      } else if (frame % 23 == 11) {
        _game.TapScreen();  // its middle is clear of the widgets
      } else {
        _world.Frame();
      }
      if (frame % 10 == 0) Snapshot();
    }
    EXPECT_GE(levelsEnded, 1);  // the run got through a level, and on into the next
    EXPECT_GE(_taps, 5);        // the scripted taps reach the game
    return _hash.Value();
  }

 private:
  void Snapshot() {
    for (engine::GameObject* root : _world.RootObjects())
      // The debug console mirrors the log, whose lines from other threads come when they come.
      if (root->Name() != "Debug screen") AddHierarchy(_hash, *root);
    engine::GameObject* score = _world.Find("Score");
    _hash.Add(score ? score->GetComponent<Score>()->Amount() : -1);
  }

  testing_support::TestWorld& _world;
  testing_support::GameDriver& _game;
  StateHash _hash;
  int _taps = 0;
};

struct Game {
  std::shared_ptr<testing_support::MemoryStore> store = std::make_shared<testing_support::MemoryStore>();
  testing_support::TestWorld world;
  testing_support::GameDriver driver{world, store};
  engine::SceneManager& scenes = *world.GetSystem<engine::SceneManager>();
  std::uint64_t Play() { return ScriptedPlay(world, driver).Run(); }
};

// What the first play of a fresh game gives: computed once, compared by both tests.
std::uint64_t FreshPlay() {
  static const std::uint64_t hash = [] {
    Game game;
    return game.Play();
  }();
  return hash;
}

TEST(Determinism, TheSeededGamePlaysTheSameInASecondWorldOfTheProcess) {
  const std::uint64_t first = FreshPlay();
  Game game;
  EXPECT_EQ(game.Play(), first);
}

// The same play once more after the game scene is unloaded and loaded again, on saved progress
// cleared as on a first start.
TEST(Determinism, TheSeededGamePlaysTheSameAfterItsSceneIsLoadedAgain) {
  const std::uint64_t first = FreshPlay();
  Game game;
  game.Play();
  ASSERT_TRUE(game.scenes.UnloadScene(game.scenes.GetSceneByName(app::kGameScene)));
  game.world.Frames(2);
  game.store->values.clear();
  game.scenes.SetActiveScene(game.scenes.LoadScene(app::kGameScene));
  EXPECT_EQ(game.Play(), first);
}

}  // namespace
