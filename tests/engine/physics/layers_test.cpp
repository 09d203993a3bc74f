/*
 * Checks the table that says which layers collide, read from the shipped config, from text given
 * in the test and from malformed text. Parsing takes the text and a file name, which is used in
 * error messages. Lookups go from a layer name to its number, and pairs of numbers are then asked
 * about.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsLayers.h"

namespace {

using engine::PhysicsLayers;

TEST(PhysicsLayersTest, ShippedMatrixLetsDeadEnemiesPassBulletsAndThePlayer) {
  const PhysicsLayers l = PhysicsLayers::Load(std::string(SWAYSHOT_SOURCE_DIR) + "/assets/configs/physics_layers.json");
  const int player = l.LayerOf("Player"), enemy = l.LayerOf("Enemy"), dead = l.LayerOf("DeadEnemy"), bullet = l.LayerOf("Bullet");
  EXPECT_EQ(enemy, 7);
  EXPECT_EQ(dead, 8);
  // Asked both ways round, since the answer must not depend on the order of the two layers.
  EXPECT_FALSE(l.Collides(dead, bullet));
  EXPECT_FALSE(l.Collides(bullet, dead));
  EXPECT_FALSE(l.Collides(dead, player));
  EXPECT_TRUE(l.Collides(dead, 0));  // a dead enemy still lies on the ground
  EXPECT_TRUE(l.Collides(enemy, bullet));
  EXPECT_TRUE(l.Collides(player, bullet));
}

TEST(PhysicsLayersTest, ParsesNamesAndNumbers) {
  // A pair may mix a name with a number, and a layer may be paired with itself to ignore its own
  // kind.
  const PhysicsLayers l = PhysicsLayers::Parse(R"({"names": {"3": "Wall"}, "ignore": [["Wall", 31], [4, 4]]})", "t.json");
  EXPECT_EQ(l.LayerOf("Wall"), 3);
  // An unknown name gives -1 instead of throwing, so check the result before using it as a layer.
  EXPECT_EQ(l.LayerOf("Nothing"), -1);
  EXPECT_FALSE(l.Collides(31, 3));
  EXPECT_FALSE(l.Collides(4, 4));
  EXPECT_TRUE(l.Collides(4, 5));
  EXPECT_TRUE(PhysicsLayers().Collides(0, 31));
  // Layers run from 0 to 31, so 32 is the first number past the end.
  EXPECT_THROW((void)l.Collides(32, 0), std::out_of_range);
}

TEST(PhysicsLayersTest, BadFilesNameTheFieldAndWhatWasExpected) {
  struct Case {
    const char* text;
    // A slash-separated path to the bad value, counted from zero: ignore/1/1 is the second entry
    // of the second pair, the undeclared name "Ghost".
    const char* field;
  } cases[] = {
      {"{", "not valid JSON"},
      {"[]", "(top level)"},
      {R"({"layers": {}})", "layers"},
      {R"({"names": {"x": "A"}})", "names/x"},
      {R"({"names": {"32": "A"}})", "names/32"},
      {R"({"names": {"1": 5}})", "names/1"},
      {R"({"ignore": {}})", "ignore"},
      {R"({"ignore": [[1]]})", "ignore/0"},
      {R"({"ignore": [[1, 2], [1, "Ghost"]]})", "ignore/1/1"},
      {R"({"ignore": [[-1, 2]]})", "ignore/0/0"},
      {R"({"ignore": [[1.5, 2]]})", "ignore/0/0"},
  };
  for (const Case& c : cases) {
    try {
      (void)PhysicsLayers::Parse(c.text, "layers.json");
      // Reached only if parsing did not throw; the loop still goes on to the other cases.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("layers.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.field), std::string::npos) << what;
    }
  }
  EXPECT_THROW(PhysicsLayers::Load("/nonexistent/physics_layers.json"), std::runtime_error);
}

}  // namespace
