#pragma once
// The sample's game scene, loaded from the shipped assets into a headless world beside the
// shell's signals, with every signal the game fires counted.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "app/Bootstrap.h"
#include "app/GameSignalsInstaller.h"
#include "app/SignalsInstaller.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/di/SignalBus.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "sample/GameController.h"
#include "sample/Obstacle.h"
#include "sample/ObstacleController.h"
#include "sample/Player.h"
#include "signals/CommonSignals.h"
#include "signals/InGameSignals.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

template <class T>
T* FindLive(engine::World& world) {
  for (engine::GameObject* root : world.RootObjects())
    if (T* c = root->GetComponentInChildren<T>()) return c;
  return nullptr;
}

class SampleScene : public ::testing::Test {
 protected:
  TestWorld world;
  engine::di::Context& ctx = app::Bootstrap(world, std::make_shared<MemoryStore>());
  engine::Physics2DWorld& physics = world.AddSystem<engine::Physics2DWorld>();
  engine::SceneManager& scenes = engine::SceneManager::Install(world, SWAYSHOT_SOURCE_DIR "/assets");
  engine::di::SignalBus* bus = nullptr;
  // Signals heard by their own type's handlers, and by handlers of every signal.
  std::map<std::string, int> heard, heardAsLoggable;

  // Loads the sample's game scene and, unless told not to, starts the round after its first frame.
  void SetUp() override {
    auto& shell = world.CreateObject("Shell context");
    shell.SetActive(false);
    shell.AddComponent<TavrinDemo::Signals::Common::SignalsInstaller>();
    shell.AddComponent<GameSignalsInstaller>();
    shell.SetActive(true);
    scenes.SetActiveScene(scenes.LoadScene("sample"));
    bus = &ctx.container().Resolve<engine::di::SignalBus>();
    using namespace TavrinDemo::Signals;
    Count<Common::WinSignal>("win");
    Count<Common::LostSignal>("lost");
    Count<InGame::ScoreIncreasedSignal>("score");
    Count<InGame::ObstacleHitSignal>("hit");
    bus->Subscribe<Tavrin::Signals::ILoggableSignal>(
        [this](const Tavrin::Signals::ILoggableSignal& s) { ++heardAsLoggable[typeid(s).name()]; });
    if (startRound) {
      world.Frame();
      Game().FirstJump();  // the round's time runs, as after the player's first jump (without its lift)
    }
  }
  bool startRound = true;  // false: the round still waits for its first jump

  template <class T>
  void Count(const std::string& name) {
    bus->Subscribe<T>([this, name](const T&) { ++heard[name]; });
  }
  template <class T>
  int Loggable() {
    return heardAsLoggable[typeid(T).name()];
  }

  TavrinDemo::ObstacleController& Obstacles() { return *FindLive<TavrinDemo::ObstacleController>(world); }
  TavrinDemo::GameController& Game() { return *FindLive<TavrinDemo::GameController>(world); }
  engine::GameObject& Ball() { return FindLive<TavrinDemo::Player>(world)->gameObject(); }
  engine::Rigidbody2D& BallBody() { return *Ball().GetComponent<engine::Rigidbody2D>(); }

  // Frames until the controller holds `count` obstacles (at most `limit` frames).
  void RunUntilObstacles(std::size_t count, int limit = 2000) {
    for (int i = 0; i < limit && Obstacles().Obstacles().size() < count; ++i) world.Frame();
    ASSERT_GE(Obstacles().Obstacles().size(), count);
  }
  // The ball floats, still, where it is put.
  void Float(glm::vec2 at) {
    Ball().transform().SetPosition({at, 0});
    BallBody().SetGravityScale(0);
    BallBody().SetVelocity({0, 0});
  }
};

}  // namespace testing_support
