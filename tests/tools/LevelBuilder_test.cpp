// The campaign's level files are what their descriptions make, and a bad description is
// refused with its file, line, field and what was expected.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/levels/LevelBuilder.h"

namespace fs = std::filesystem;
using tools::levels::BuildLevel;
using tools::levels::DescriptionError;

namespace {

// Checks what BuildLevel makes of a level description in three ways: against the level files on
// disk, field by field in the parsed JSON, and by the DescriptionError it throws for bad text. The
// first test walks the real descriptions and their level files. The other two pass short inline
// texts under the made-up name t.lvl, which is why their expected messages begin with it. All
// three hand over the same assets folder, so the prefabs and materials a description names are the
// shipped ones.
const fs::path kAssets = fs::path(SWAYSHOT_SOURCE_DIR) / "assets";
const fs::path kDescriptions = fs::path(SWAYSHOT_SOURCE_DIR) / "tools" / "levels";

// Binary mode keeps line endings as stored, so the comparison with BuildLevel is byte for byte. A
// file that can't be opened gives an empty string, not an error.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Edit the description, then run `swayshot-tools build-levels` and commit both.
TEST(LevelBuilder, EveryLevelFileIsWhatItsDescriptionMakes) {
  // File names of the levels that have a description, without their folders, so they can be
  // matched with the directory listing at the end of the test.
  std::set<std::string> described;
  for (const auto& source : tools::levels::FindLevelSources(kDescriptions, kAssets)) {
    SCOPED_TRACE(source.description.string());
    described.insert(source.level.filename().string());
    // Needed because Read would turn a missing level into empty text. It ends the test at once,
    // while a drifted level below is only recorded and the loop goes on, so one run lists them
    // all.
    ASSERT_TRUE(fs::exists(source.level)) << "run swayshot-tools build-levels";
    // The whole text is compared, so key order, spacing and number formatting count as drift too.
    EXPECT_EQ(Read(source.level), BuildLevel(Read(source.description), source.description.filename().string(), kAssets))
        << source.level << " drifted from its description: run swayshot-tools build-levels";
  }
  // Keeps the test from passing on nothing: with no sources found, the loop above would compare no
  // files. A lower bound lets levels be added without a change here.
  EXPECT_GE(described.size(), 13u);
  // The opposite direction: every entry directly in the levels folder must be in the set, so a
  // leftover level or any other stray file fails.
  for (const auto& e : fs::directory_iterator(kAssets / "levels"))
    EXPECT_TRUE(described.count(e.path().filename().string())) << e.path() << " has no description";
}

// Parsing throws on malformed JSON, so a test that calls this also fails when the built text is
// not valid JSON.
nlohmann::json Build(const std::string& text) { return nlohmann::json::parse(BuildLevel(text, "t.lvl", kAssets)); }

// Searches only the direct children of the first object and returns the first match, or null. The
// pointer leads into `level`, which must outlive it, so don't pass a temporary.
const nlohmann::json* Named(const nlohmann::json& level, const std::string& name) {
  for (const auto& o : level["objects"][0]["children"])
    if (o.value("name", "") == name) return &o;
  return nullptr;
}

// One description covers all the commands under test. Two enemies are rigged because one alone is
// refused. Links are checked by comparing ids within the result, never against fixed id values, so
// a new numbering scheme doesn't break the test.
TEST(LevelBuilder, ExpandsTracksDuelsBossesAndTheTutorialLocks) {
  const nlohmann::json level = Build(
      "level Yard win=enemies\n"
      "run Lane 0,0,0 20,0,0\n"
      "ladder Climb 22,0,-3 22,8,-3 speed=0.6\n"
      "enemy Guard 12,1.2,2.4 zone=5,0,0 gun=shotgun rigged=yes appear=1,0,0\n"
      "enemy Flyer 30,9,2 zone=24,8,-2 jumpsuit=yes rigged=yes\n"
      "boss Chief 40,9.2,2 hp=2 title=\"The Chief\" zones=32,8,0;36,8,0 points=44,9.2,2\n");
  const auto& root = level["objects"][0];
  EXPECT_EQ(root["name"], "Yard");
  // win=enemies is stored as 1.
  EXPECT_EQ(root["components"][0]["fields"]["_winCon"], 1);
  // The first track is the level's start; the ladder climbs with its rig and is drawn where it runs.
  const nlohmann::json* lane = Named(level, "Lane");
  // Fatal, because the next line dereferences the pointer.
  ASSERT_NE(lane, nullptr);
  // A track is referred to by the id of its component, the second on the object, whereas enemies
  // and duels below are referred to by the id of the object itself.
  EXPECT_EQ(root["components"][0]["fields"]["_firstTrack"]["ref"], (*lane)["components"][1]["id"]);
  const nlohmann::json* climb = Named(level, "Climb");
  ASSERT_NE(climb, nullptr);
  EXPECT_EQ((*climb)["components"][1]["fields"]["_customRig"], 1);
  // Compared exactly as a double: a value that had passed through a float would read back as about
  // 0.6000000238 and fail.
  EXPECT_EQ((*climb)["components"][1]["fields"]["speedModifier"], 0.6);
  const nlohmann::json* rail = Named(level, "Climb rail");
  ASSERT_NE(rail, nullptr);
  // The ladder runs at x = 22 and its rail is drawn half a unit before it, at 21.5.
  EXPECT_EQ((*rail)["position"][0], 21.5);
  // Each duel names its enemy; the appearing zone too; the gun and the jumpsuit are set.
  const nlohmann::json* guard = Named(level, "Guard");
  ASSERT_NE(guard, nullptr);
  // The short gun name in the description becomes the path of a prefab.
  EXPECT_EQ((*guard)["set"]["Enemy"]["_startGun"]["asset"], "prefabs/guns/enemy_shotgun.json");
  // The duel object takes the enemy's name plus " duel", and the appearing zone the name plus "
  // appears".
  EXPECT_EQ((*Named(level, "Guard duel"))["set"]["ShootingZone"]["_targetEnemy"]["ref"], (*guard)["id"]);
  EXPECT_EQ((*Named(level, "Guard appears"))["set"]["EnemyAppearingZone"]["_targetEnemy"]["ref"], (*guard)["id"]);
  EXPECT_EQ((*Named(level, "Flyer"))["children"][0]["template"], "prefabs/enemy_jumpsuit.json");
  const nlohmann::json* locker = Named(level, "Tutorial locker");
  ASSERT_NE(locker, nullptr);
  // The locks follow the order of declaration: Guard is rigged first and Flyer second. They point
  // at the duel objects, not at the enemies.
  EXPECT_EQ(locker->at("components")[0]["fields"]["_firstRiggedZone"]["ref"], (*Named(level, "Guard duel"))["id"]);
  EXPECT_EQ(locker->at("components")[0]["fields"]["_secondRiggedZone"]["ref"], (*Named(level, "Flyer duel"))["id"]);
  // The boss: its points in order, a duel for every hit.
  const nlohmann::json* chief = Named(level, "Chief");
  ASSERT_NE(chief, nullptr);
  // With hp=2 the boss needs two duels, one per hit, but only one teleport point, since it
  // survives just the first hit.
  EXPECT_EQ((*chief)["set"]["Boss"]["_startHP"], 2);
  EXPECT_EQ((*chief)["set"]["Boss"]["_bossName"], "The Chief");
  // Point names count from 1 and the array from 0, so "Chief point 1" is entry 0.
  EXPECT_EQ((*chief)["set"]["Boss"]["_bossTpPoints"][0]["ref"], (*Named(level, "Chief point 1"))["id"]);
  // A boss duel must name the Boss component as its target, and the last duel is checked to show
  // that later hits get it too.
  EXPECT_EQ((*Named(level, "Chief duel 2"))["set"]["ShootingZone"]["_targetEnemy"]["component"], "Boss");
}

// Each case pairs a description with a part of the message it must cause. Lines and columns count
// from 1: in "run T\xff" the bad byte is the sixth, hence column 6. In the case with many lamps
// and containers every number is within its range, and only the total of objects is refused.
TEST(LevelBuilder, ABadDescriptionNamesItsLineFieldAndWhatWasExpected) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"run A 0,0,0 1,0,0\n", "t.lvl:1: run: command: expected the level line first"},
      {"level A win=zone\nrun T 0,0,0 1,0\nfinish 1,0,0\n", "t.lvl:2: run 'T': point 2: expected a position x,y,z, got '1,0'"},
      {"level A win=sometimes\n", "t.lvl:1: level 'A': win: expected zone or enemies, got 'sometimes'"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nenemy E 5,1,2 zone=3,0,0 gun=bazooka\n",
       "t.lvl:3: enemy 'E': gun: expected pistol, rifle or shotgun, got 'bazooka'"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nenemy E 5,1,2 zone=3,0,0 look=clown\n",
       "t.lvl:3: enemy 'E': look: expected gunman, thug or guard, got 'clown'"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nenemy E 5,1,2\n", "t.lvl:3: enemy 'E': zone: expected a position x,y,z"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nenemy E 5,1,2 zone=1,0,0 face=left\n",
       "t.lvl:3: enemy 'E': face: expected a number, got 'left'"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nenemy E 5,1,2 zone=1,0,0 colour=red\n",
       "t.lvl:3: enemy 'E': colour: expected one of the options this command takes, got 'colour=red'"},
      {"level A win=enemies\nladder L 0,0,0 1,5,0\n", "t.lvl:2: ladder 'L': points: expected a ladder from its foot straight up"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nboss B 5,1,2 hp=3 title=B zones=1,0,0;2,0,0 points=3,0,0;4,0,0\n",
       "t.lvl:3: boss 'B': zones: expected 3 duels, one for each hit, got 2"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nboss B 5,1,2 hp=2 title=B zones=1,0,0;2,0,0 points=\n",
       "t.lvl:3: boss 'B': points: expected 1 teleport points, one after each hit it survives, got 0"},
      {"level A win=enemies\nbox Hut marble 0,0,0 1,1,1\n",
       "t.lvl:2: box 'Hut': material: expected a material of assets/configs/materials"},
      {"level A win=enemies\npalette wall=nothing\n",
       "t.lvl:2: palette: wall: expected a material of assets/configs/materials, got 'nothing'"},
      {"level A win=enemies\nteleport 1,2,3\n", "t.lvl:2: teleport: command: expected one of level, palette"},
      {"level A win=zone\nrun T 0,0,0 9,0,0\n", "t.lvl:2: win=zone: expected a finish line, got none"},
      {"level A win=enemies\n", "t.lvl:1: expected at least one track"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nenemy E 5,1,2 zone=1,0,0 rigged=yes\n",
       "rigged=yes: expected two rigged duels (or none), got 1"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nvertical V trigger=1,0,0 anchor=2,0,0 until=Ghost\n",
       "t.lvl:3: vertical 'V': until: expected enemies declared above, got 'Ghost'"},
      {"level \"A win=zone\n", "t.lvl:1: expected a closing \" on the line"},
      // Every number has its range, checked before anything is expanded: none of these may run
      // for long or write a number a level reader refuses.
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nrow 0 100 heights=6,8,1e9\n",
       "t.lvl:3: row: heights: expected a number from -5000 to 5000, got '1e9'"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nrow 0 100 widths=1e300\n", "t.lvl:3: row: widths: expected a number from -5000"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nrow 0 1e9\n", "t.lvl:3: row: to x: expected a number from -5000 to 5000"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nrow 0 100 gap=-12\n", "t.lvl:3: row: gap: expected a gap of 0 or more"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nhouse wall 0,0,0 4000,4000,10\n",
       "t.lvl:3: house 'wall': size: expected a building from 0 to 200 in each direction, got 4000,4000,10"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nstreet 0 10 width=1e308\n", "t.lvl:3: street: width: expected a number from"},
      {"level A win=enemies\nrun T 0,0,0 3.5e38,0,0\n", "t.lvl:2: run 'T': point 2: expected a position x,y,z of a number from"},
      {"level A win=enemies\nrun T 0,0,0 9,0,0\nlamps -5000 5000 every=2\nlamps -5000 5000 every=2\n"
       "container crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\n"
       "container crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\n"
       "container crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\n"
       "container crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\n"
       "container crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\n"
       "container crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\n"
       "container crate 0,0,0 length=5000\ncontainer crate 0,0,0 length=5000\n",
       "container 'crate': objects: expected a level of at most 100000 objects"},
      // Names and texts become JSON strings: bad UTF-8 is named with its line, not the JSON library's words.
      {"level A win=enemies\nrun T\xff 0,0,0 9,0,0\n", "t.lvl:2: expected UTF-8 text, got the byte 0xff at column 6"},
      {"level A win=enemies\nrun T\xc3 0,0,0 9,0,0\n", "t.lvl:2: expected UTF-8 text, got the byte 0xc3 at column 6"},
      {"level \xc0\xaf win=enemies\n", "t.lvl:1: expected UTF-8 text, got the byte 0xc0 at column 7"},
  };
  for (const auto& c : cases) {
    // Prints the description with a failure, since the cases share this code.
    SCOPED_TRACE(c.text);
    try {
      BuildLevel(c.text, "t.lvl", kAssets);
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const DescriptionError& e) {
      // A substring search, so a case may leave out the start or the end of a message, as the one
      // for a single rigged duel does with its file name.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
