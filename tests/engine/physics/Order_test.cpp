// Contact calls of one step come in the order the colliders were made, wherever the allocator
// happened to put the physics' own records: the same run must call the same handlers in the
// same order from one run to the next and on every CPU.

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

class CallOrderTest : public PhysicsTest {};

TEST_F(CallOrderTest, SimultaneousEntersFollowTheOrderTheCollidersWereMadeIn) {
  // Records of colliders made and destroyed first are freed; the next ones reuse that memory,
  // the last freed first, so later zones lie at lower addresses than earlier ones.
  std::vector<GameObject*> scratch;
  for (int i = 0; i < 6; ++i) {
    GameObject& g = Make("scratch", {50.0f * static_cast<float>(i + 1), 0, 0});
    Add<BoxCollider>(g, true);
    scratch.push_back(&g);
  }
  world.Frame();
  for (GameObject* g : scratch) world.Destroy(*g);
  world.Frame();

  for (int i = 0; i < 6; ++i) Add<BoxCollider>(Make("zone " + std::to_string(i), {0, 0, 0}), true).SetSize({2, 2, 2});
  GameObject& mover = Make("mover", {-5, 0, 0});
  Add<SphereCollider>(mover).SetRadius(0.25f);
  Body(mover, true);
  Record(mover);
  world.Frame();
  journal.clear();
  mover.transform().SetPosition({0, 0, 0});
  world.Frame();

  std::vector<std::string> enters;
  for (const std::string& line : journal)
    if (line.rfind("mover enter ", 0) == 0) enters.push_back(line.substr(12));
  EXPECT_EQ(enters, (std::vector<std::string>{"zone 0", "zone 1", "zone 2", "zone 3", "zone 4", "zone 5"}));
}

}  // namespace
}  // namespace physics_test
