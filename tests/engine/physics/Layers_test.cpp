/*
 * Checks how layer names and ignored pairs become the name table and collision masks of
 * PhysicsLayers, and how bad input is reported. Configs are either built in memory and handed to
 * FromConfig, or read as JSON through an AssetDatabase after RegisterPhysicsTypes has run. A wrong
 * value in a config surfaces as a FieldError with a path inside the config, while a malformed file
 * surfaces as an AssetError that also names the file and whose paths begin with "fields/".
 */
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsLayers.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::PhysicsLayerName;
using engine::PhysicsLayerPair;
using engine::PhysicsLayers;
using engine::PhysicsLayersConfig;

TEST(PhysicsLayersTest, ShippedMatrixLetsDeadEnemiesPassBulletsAndThePlayer) {
  engine::RegisterPhysicsTypes();
  testing_support::TestWorld world;
  engine::AssetDatabase db(world, SWAYSHOT_SOURCE_DIR "/assets");
  // Loads the config from the source tree's assets, so renumbering a layer or editing its ignored
  // pairs there shows up in the expectations below.
  const PhysicsLayers l = PhysicsLayers::FromConfig(*db.LoadConfig<PhysicsLayersConfig>("configs/physics_layers.json"));
  const int player = l.LayerOf("Player"), enemy = l.LayerOf("Enemy"), dead = l.LayerOf("DeadEnemy"), bullet = l.LayerOf("Bullet");
  EXPECT_EQ(l.LayerOf("Ignore Raycast"), PhysicsLayers::kIgnoreRaycast);
  EXPECT_EQ(player, 6);
  EXPECT_EQ(enemy, 7);
  EXPECT_EQ(dead, 8);
  EXPECT_EQ(bullet, 9);
  // A layer the config does not name keeps its slot, with an empty string as its name.
  EXPECT_EQ(l.names[3], "");
  EXPECT_FALSE(l.Collides(dead, bullet));
  EXPECT_FALSE(l.Collides(bullet, dead));
  EXPECT_FALSE(l.Collides(dead, player));
  EXPECT_FALSE(l.Collides(bullet, bullet));
  EXPECT_TRUE(l.Collides(dead, 0));  // a dead enemy still lies on the ground
  EXPECT_TRUE(l.Collides(dead, dead));
  EXPECT_TRUE(l.Collides(enemy, bullet));
  EXPECT_TRUE(l.Collides(player, bullet));
}

TEST(PhysicsLayersTest, ConfigNamesLayersAndIgnoresPairsBothWays) {
  PhysicsLayersConfig c;
  c.layers = {{3, "Wall"}, {31, "Sky"}, {4, "Water"}};
  // A pair may name one layer twice, which stops that layer from colliding with itself.
  c.ignore = {{"Wall", "Sky"}, {"Water", "Water"}};
  const PhysicsLayers l = PhysicsLayers::FromConfig(c);
  EXPECT_EQ(l.LayerOf("Wall"), 3);
  EXPECT_EQ(l.LayerOf("Sky"), 31);
  EXPECT_EQ(l.LayerOf("Nothing"), -1);
  // Unnamed slots hold empty names, yet looking up an empty name must give -1 and not the first
  // such slot.
  EXPECT_EQ(l.LayerOf(""), -1);
  EXPECT_FALSE(l.Collides(31, 3));
  EXPECT_FALSE(l.Collides(3, 31));
  EXPECT_FALSE(l.Collides(4, 4));
  EXPECT_TRUE(l.Collides(4, 5));
  EXPECT_TRUE(l.Collides(3, 3));
  // A set bit means the two layers collide: ignoring layer 31 clears just that bit, leaving
  // 0x7FFFFFFF. The literal is unsigned because bit 31 is the sign bit of a 32-bit int.
  EXPECT_EQ(l.masks[3], ~(1u << 31));
  EXPECT_TRUE(PhysicsLayers().Collides(0, 31));
  EXPECT_TRUE(PhysicsLayers::FromConfig({}).Collides(0, 31));
  EXPECT_THROW((void)l.Collides(32, 0), std::out_of_range);
}

TEST(PhysicsLayersTest, BadConfigNamesTheFieldAndWhatWasExpected) {
  struct Case {
    std::vector<PhysicsLayerName> layers;
    std::vector<PhysicsLayerPair> ignore;
    // Path with zero-based indices: "layers/1/layer" is the second entry. For duplicates the later
    // entry is blamed, not the first.
    const char* field;
    const char* expected;
  } cases[] = {
      {{{32, "A"}}, {}, "layers/0/layer", "0..31"},
      {{{0, "A"}, {-1, "B"}}, {}, "layers/1/layer", "0..31"},
      {{{1, "A"}, {1, "B"}}, {}, "layers/1/layer", "named once"},
      {{{1, "A"}, {2, "A"}}, {}, "layers/1/name", "no other layer has"},
      {{{1, ""}}, {}, "layers/0/name", "non-empty"},
      {{{1, "A"}}, {{"Ghost", "A"}}, "ignore/0/a", "'Ghost'"},
      {{{1, "A"}}, {{"A", "A"}, {"A", "Ghost"}}, "ignore/1/b", "listed in \"layers\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    PhysicsLayersConfig config;
    config.layers = c.layers;
    config.ignore = c.ignore;
    // Caught by hand rather than with EXPECT_THROW, since both the path and the message are
    // inspected.
    try {
      (void)PhysicsLayers::FromConfig(config);
      ADD_FAILURE() << "accepted";
    } catch (const engine::FieldError& e) {
      EXPECT_EQ(e.Path(), c.field);
      const std::string what = e.what();
      EXPECT_NE(what.find("expected"), std::string::npos) << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
  }
}

// Malformed files are the asset loader's to report; the config's fields must show in its paths.
TEST(PhysicsLayersTest, BadFilesNameTheFileAndTheField) {
  engine::RegisterPhysicsTypes();
  const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "physics_layers_test";
  // A failed ASSERT below returns before the final cleanup, so leftovers of an earlier run are
  // cleared first.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  struct Case {
    const char* text;
    const char* path;
  } cases[] = {
      {R"({"type": "PhysicsLayersConfig", "fields": {"layers": [{"layer": "x", "name": "A"}]}})", "fields/layers/0/layer"},
      {R"({"type": "PhysicsLayersConfig", "fields": {"layers": [{"layer": 1, "nme": "A"}]}})", "fields/layers/0/nme"},
      {R"({"type": "PhysicsLayersConfig", "fields": {"ignore": [["A", "B"]]}})", "fields/ignore/0"},
      {R"({"type": "PhysicsLayersConfig", "fields": {"names": {}}})", "fields/names"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = "layers" + std::to_string(n++) + ".json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // database reads it.
    std::ofstream(root / file) << c.text;
    testing_support::TestWorld world;
    engine::AssetDatabase db(world, root);
    try {
      (void)db.LoadConfig<PhysicsLayersConfig>(file);
      ADD_FAILURE() << "accepted";
    } catch (const engine::AssetError& e) {
      // Fatal because the next lines index the first problem.
      ASSERT_FALSE(e.Problems().empty());
      EXPECT_EQ(e.Problems()[0].file, file);
      EXPECT_EQ(e.Problems()[0].path, c.path);
    }
  }
  testing_support::TestWorld world;
  engine::AssetDatabase db(world, root);
  EXPECT_THROW(db.LoadConfig<PhysicsLayersConfig>("missing.json"), engine::AssetError);
  std::filesystem::remove_all(root);
}

}  // namespace
