// The text format, asset paths, validation and new assets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetMenu.h"
#include "engine/assets/AssetPaths.h"
#include "engine/assets/JsonFormat.h"
#include "engine/assets/Validation.h"
#include "tests/engine/assets/AssetTestTypes.h"
#include "tests/support/TestWorld.h"

using namespace asset_test;
using engine::Value;

namespace {

// The reader has to keep "z" before "a" as written, not sorted, and to tell 1 from 1.0: the first
// is an integer, the second a double. The last line checks that writing and reading again loses
// neither.
TEST(JsonFormat, KeepsKeyOrderAndNumberKinds) {
  const Value v = engine::ParseJson(R"({"z": 1, "a": 1.0, "m": [true, null, "s"], "big": -9223372036854775808})");
  ASSERT_TRUE(v.IsMap());
  EXPECT_EQ(v.AsMap()[0].first, "z");
  EXPECT_EQ(v.AsMap()[1].first, "a");
  EXPECT_TRUE(v.Find("z")->IsInt());
  EXPECT_TRUE(v.Find("a")->IsDouble());
  // The digits without their sign are one more than INT64_MAX, so a reader that parsed them as a
  // positive 64-bit integer and then negated the result would not get this value.
  EXPECT_EQ(v.Find("big")->AsInt(), INT64_MIN);
  EXPECT_EQ(engine::ParseJson(engine::ToJson(v)), v);
}

TEST(JsonFormat, WritesSinglePrecisionValuesShortAndReadsThemBackExactly) {
  // The first and last entries differ only in type. Widened to double, 0.1f is about
  // 0.100000001490, so the writer must choose digits for the precision the value came from to
  // print both as 0.1.
  const Value v = Value::Array{Value(0.1f), Value(15.0f), Value(1e-7f), Value(0.1)};
  const std::string text = engine::ToJson(v);
  // The ".0" in 15.0 carries meaning: without it the number would read back as an integer and the
  // IsDouble check below would fail.
  EXPECT_EQ(text, "[0.1, 15.0, 1e-07, 0.1]\n");
  const Value back = engine::ParseJson(text);
  EXPECT_EQ(static_cast<float>(back.AsArray()[0].AsNumber()), 0.1f);
  EXPECT_TRUE(back.AsArray()[1].IsDouble());
  EXPECT_EQ(static_cast<float>(back.AsArray()[2].AsNumber()), 1e-7f);
  EXPECT_EQ(back.AsArray()[3].AsNumber(), 0.1);
}

TEST(JsonFormat, RejectsMalformedText) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "line 1"},
      {"{\n\"a\": 1,\n}", "line 3"},
      {R"({"a": {"b": 1, "b": 2}})", "duplicate key \"b\" (expected each key once in an object) at line 1, column 16"},
      {"\xEF\xBB\xBF{\"a\": {\"b\": 1, \"b\": 2}}", "duplicate key \"b\" (expected each key once in an object) (near \"a\")"},
      {"[1,\n 1e309]", "number overflow parsing '1e309' (expected a finite number) at line 2, column"},
      {"[1] [2]", "line 1"},
  };
  for (auto& c : cases) {
    try {
      engine::ParseJson(c.text);
      ADD_FAILURE() << c.text;
    } catch (const engine::JsonSyntaxError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << " -> " << e.what();
    }
  }
}

TEST(JsonFormat, ReadsEscapesUnicodeAndNumberEdges) {
  // The value starts with one array level already built, which is why the loop below adds no level
  // on its first pass. Text and value both end 300 levels deep, under the cap of 512.
  Value deep = Value::Array{Value(1)};
  std::string deepText = "1";
  for (int i = 0; i < 300; ++i) {
    deepText = "[" + deepText + "]";
    if (i) deep = Value::Array{std::move(deep)};
  }
  struct Case {
    std::string text;
    Value expected;
  } cases[] = {
      {R"("q\"b\\s\/\b\f\n\r\t")", "q\"b\\s/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC\ud83d\ude00")", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 x\"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 x"},
      {"-0", Value(0)},
      {"[0.5e1, 1E+2, -2.5e-1, 0]", Value::Array{Value(5.0), Value(100.0), Value(-0.25), Value(0)}},
      {"9223372036854775807", Value(INT64_MAX)},
      // Beyond 64 bits: a floating-point value, in either reader (a byte order mark sends the text to the general one).
      {"[9223372036854775808, 18446744073709551616]", Value::Array{Value(9223372036854775808.0), Value(18446744073709551616.0)}},
      {"\xEF\xBB\xBF[9223372036854775808, 18446744073709551616]",
       Value::Array{Value(9223372036854775808.0), Value(18446744073709551616.0)}},
      {"-9223372036854775809", Value(-9223372036854775808.0)},
      {"\xEF\xBB\xBF[1]", Value::Array{Value(1)}},  // a byte order mark is skipped
      {" \t\r\n{ \"a\" : [ ] , \"b\":{},\"c\":[null,true,false] } \n",
       Value::Map{{"a", Value::Array{}}, {"b", Value::Map{}}, {"c", Value::Array{Value(), Value(true), Value(false)}}}},
      {deepText, deep},
  };
  for (auto& c : cases) {
    try {
      EXPECT_EQ(engine::ParseJson(c.text), c.expected) << c.text;
    } catch (const engine::JsonSyntaxError& e) {
      // Catching inside the loop names the text that was refused and lets the remaining cases run.
      ADD_FAILURE() << c.text << " -> " << e.what();
    }
  }
}

TEST(JsonFormat, RejectsMalformedStringsNumbersAndStructure) {
  for (const char* text : {"\"\xC3\"",    "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
                           "\"\\ud800\"", "\"\\udc00\"",  "\"\\ud800\\u0041\"",
                           "\"\\u12g4\"", "\"\\x\"",      "\"a\tb\"",
                           "\"open",      "01",           "1.",
                           "-",           "1e",           ".5",
                           "+1",          "1e999",        "[1,]",
                           "[1 2]",       "{\"a\" 1}",    "{\"a\":1,}",
                           "{1: 2}",      "tru",          "nul",
                           "[1]x",        "{} {}",        "[",
                           "{\"a\":"}) {
    try {
      engine::ParseJson(text);
      ADD_FAILURE() << text;
    } catch (const engine::JsonSyntaxError& e) {
      const std::string what = e.what();
      EXPECT_TRUE(what.find("line 1") != std::string::npos || what.find("overflow") != std::string::npos) << text << " -> " << what;
    }
  }
}

// Nesting is capped where text is read, in both readers, with the depth and the place named.
TEST(JsonFormat, RefusesNestingBeyondTheCap) {
  // Builds the number 1 wrapped `depth` times: depth 3 with brackets gives [[[1]]].
  const auto nested = [](int depth, const char* open, const char* close) {
    std::string t;
    for (int i = 0; i < depth; ++i) t += open;
    t += "1";
    for (int i = 0; i < depth; ++i) t += close;
    return t;
  };
  const std::string bom = "\xEF\xBB\xBF";
  // Exactly the cap must still be accepted by both readers, which together with the cap + 1 case
  // below pins the limit from both sides.
  EXPECT_NO_THROW(engine::ParseJson(nested(engine::kMaxJsonDepth, "[", "]")));
  EXPECT_NO_THROW(engine::ParseJson(bom + nested(engine::kMaxJsonDepth, "[", "]")));
  // With one bracket per level, the 513th bracket is the first one too deep, hence column 513
  // however long the text goes on. The unclosed run of brackets gives the same error because the
  // cap is met before the end of the text. After a byte order mark the place is a path of array
  // indices or keys.
  struct Case {
    std::string text;
    const char* where;
  } cases[] = {
      {nested(engine::kMaxJsonDepth + 1, "[", "]"), "at line 1, column 513"},
      {nested(300000, "[", "]"), "at line 1, column 513"},  // 600 KB of brackets
      {std::string(600000, '['), "at line 1, column 513"},
      {nested(200000, "{\"a\":", "}"), "at line 1, column"},
      {bom + nested(300000, "[", "]"), "(near \"0/0/0/0"},
      {bom + nested(200000, "{\"a\":", "}"), "(near \"a/a/a/a"},
  };
  for (auto& c : cases) {
    try {
      engine::ParseJson(c.text);
      // These texts run to hundreds of kilobytes, so only the start is printed.
      ADD_FAILURE() << c.text.substr(0, 40);
    } catch (const engine::JsonSyntaxError& e) {
      const std::string what = e.what();
      // The 512 here and the column 513 above are written out, so a change to kMaxJsonDepth needs
      // both updated.
      EXPECT_NE(what.find("nesting deeper than 512 levels"), std::string::npos) << what.substr(0, 300);
      EXPECT_NE(what.find(c.where), std::string::npos) << what.substr(0, 300);
    }
  }
}

// 100 000 keys read in linear time; a duplicate among them is still found.
TEST(JsonFormat, FindsDuplicatesAmongManyKeysInLinearTime) {
  // The text is left open, ending in a comma, so that it can be closed as valid JSON or continued
  // with one more key. Comparing each key with all those before it would take about five billion
  // comparisons.
  std::string text = "{";
  for (int i = 0; i < 100000; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  const std::string unique = text.substr(0, text.size() - 1) + "}";
  const Value v = engine::ParseJson(unique);
  ASSERT_EQ(v.AsMap().size(), 100000u);
  EXPECT_EQ(v.Find("k99999")->AsInt(), 99999);
  // The empty prefix and the byte order mark send the same text through the two readers, since
  // each has to find duplicates itself.
  for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
    try {
      // Repeats k77, already present with the value 77, as the very last key, so all 100 000 keys
      // before it have to be remembered.
      engine::ParseJson(prefix + text + "\n\"k77\": 0}");
      ADD_FAILURE() << "duplicate not found";
    } catch (const engine::JsonSyntaxError& e) {
      EXPECT_NE(std::string(e.what()).find("duplicate key \"k77\""), std::string::npos) << e.what();
    }
  }
}

TEST(AssetPaths, NormalizesAndRefusesPathsOutOfTheRoot) {
  EXPECT_EQ(engine::NormalizeAssetPath("prefabs/./gun.json"), "prefabs/gun.json");
  // A ".." is allowed as long as the path stays inside the root.
  EXPECT_EQ(engine::NormalizeAssetPath("prefabs/../configs/a.json"), "configs/a.json");
  // "a/../../x.json" is the subtle one: the first ".." cancels "a" and the second climbs above the
  // root. "." and "prefabs/" name folders, not files.
  for (const char* bad : {"", "/etc/passwd", "../x.json", "a/../../x.json", "a\\b.json", ".", "prefabs/"})
    EXPECT_THROW(engine::NormalizeAssetPath(bad), std::invalid_argument) << bad;

  TempAssets outside, tmp;
  outside.Write("secret.json", "{}");
  std::filesystem::create_symlink(outside.Root(), tmp.Root() / "link");
  // As text, this path is harmless; only following the link shows that it ends in another folder.
  // That is why resolving takes the real root while normalizing works on the string alone.
  EXPECT_THROW(engine::ResolveAssetPath(tmp.Root(), "link/secret.json"), std::invalid_argument);
  // The file does not exist, so resolving a path must not depend on that; new assets need paths
  // too.
  EXPECT_EQ(engine::ResolveAssetPath(tmp.Root(), "a/b.json"), tmp.Root() / "a/b.json");
}

TEST(AssetPaths, RootComesFromTheEnvironmentFirst) {
  const char* old = std::getenv("SWAYSHOT_ASSETS");
  // Copied into a string because the pointer from getenv may stop being valid once setenv or
  // unsetenv changes the variable.
  const std::string saved = old ? old : "";
  TempAssets tmp;
  setenv("SWAYSHOT_ASSETS", tmp.Root().c_str(), 1);
  EXPECT_EQ(engine::FindAssetsRoot(), tmp.Root());
  setenv("SWAYSHOT_ASSETS", (tmp.Root() / "nothing").c_str(), 1);
  EXPECT_THROW(engine::FindAssetsRoot(), std::runtime_error);  // a wrong setting is not silently ignored
  unsetenv("SWAYSHOT_ASSETS");
  EXPECT_TRUE(std::filesystem::is_directory(engine::FindAssetsRoot()));  // the source tree's
  // Puts the setting back for later tests in this process. If there was none, the unsetenv above
  // has already restored that state.
  if (old) setenv("SWAYSHOT_ASSETS", saved.c_str(), 1);
}

TEST(Validation, FixturesAreClean) {
  RegisterTestTypes();
  // An empty list of names means the whole folder is checked.
  const engine::ValidationReport r = engine::ValidateAssets(FixturesRoot(), {});
  std::string all;
  for (auto& p : r.problems) all += p.Text() + "\n";
  EXPECT_TRUE(r.Ok()) << all;
  // The list is exact and sorted, so adding or renaming a fixture means changing it here as well.
  EXPECT_EQ(r.files,
            (std::vector<std::string>{"configs/other.json", "configs/test.json", "prefabs/bullet.json", "prefabs/gun.json",
                                      "prefabs/sentry.json", "scenes/first.json", "scenes/guarded.json", "scenes/second.json"}));
}

TEST(Validation, ReportsEveryBrokenFileWithoutRunningScenes) {
  RegisterTestTypes();
  // The log is shared by all tests in the process, and the check below that no Probe was created
  // needs it empty.
  Probe::Log().clear();
  TempAssets tmp;
  // The broken files go into a copy, which keeps the fixtures in the source tree unchanged for
  // other tests.
  std::filesystem::copy(FixturesRoot(), tmp.Root(), std::filesystem::copy_options::recursive);
  tmp.Write("configs/bad.json", R"({"type": "TestConfig", "fields": {"speed": "fast", "colour": 1}})");
  // The Probe would write to the log if validation really started the scene. The Holder points at
  // the broken config, to show that its errors are listed once, under their own file, and only
  // mentioned here.
  tmp.Write(
      "scenes/bad.json",
      R"({"objects": [{"components": [{"type": "Probe"}, {"type": "Holder", "fields": {"_config": {"asset": "configs/bad.json"}}}]}]})");
  tmp.Write("notes.txt", "not an asset");
  const engine::ValidationReport r = engine::ValidateAssets(tmp.Root(), {});
  std::vector<std::string> lines;
  for (auto& p : r.problems) lines.push_back(p.Text());
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "configs/bad.json: fields/speed: expected a number, got a string",
          "configs/bad.json: fields/colour: unknown field of TestConfig (fields: speed, count, label, offset, flag, other)",
          "scenes/bad.json: objects/0/components/1/fields/_config: asset 'configs/bad.json' has errors (reported for that file)",
      }));
  // Eight fixtures and the two broken files; notes.txt is not counted.
  EXPECT_EQ(r.files.size(), 10u);
  EXPECT_TRUE(Probe::Log().empty());

  // Only the named files are checked. The sound one adds no problem, and the other two are
  // reported in path order, not in the order given.
  const engine::ValidationReport named = engine::ValidateAssets(tmp.Root(), {"prefabs/gun.json", "prefabs/none.json", "../x.json"});
  ASSERT_EQ(named.problems.size(), 2u);
  EXPECT_EQ(named.problems[0].Text(), "../x.json: asset path '../x.json' leaves the assets folder");
  EXPECT_EQ(named.problems[1].Text(), "prefabs/none.json: file not found");
}

// What the folder scan cannot read is reported as skipped, never passed over as clean.
TEST(Validation, ReportsEveryEntryItSkips) {
  RegisterTestTypes();
  TempAssets tmp;
  tmp.Write("configs/good.json", R"({"type": "TestConfig"})");
  namespace fs = std::filesystem;
  // Each link names the other, and a relative target is looked up from the link's own folder, so
  // following either one never reaches a file.
  fs::create_symlink("loop-b.json", tmp.Root() / "configs/loop-a.json");
  fs::create_symlink("loop-a.json", tmp.Root() / "configs/loop-b.json");
  fs::create_symlink("/dev/null", tmp.Root() / "configs/device.json");
  fs::create_symlink("missing.json", tmp.Root() / "configs/dangling.json");
  // Opening a FIFO for reading blocks until something writes to it, so a scan that simply opened
  // this entry would hang the test.
  ASSERT_EQ(mkfifo((tmp.Root() / "configs/pipe.json").c_str(), 0600), 0);
  const engine::ValidationReport r = engine::ValidateAssets(tmp.Root(), {});
  std::vector<std::string> lines;
  for (auto& p : r.problems) lines.push_back(p.Text());
  // Sorting frees the comparison from the order in which the folder's entries are reported.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "configs/dangling.json: skipped: a symbolic link to nothing (expected a regular file)",
                       "configs/device.json: skipped: a character device, not a regular file",
                       "configs/loop-a.json: skipped: a symbolic link that loops (expected a regular file)",
                       "configs/loop-b.json: skipped: a symbolic link that loops (expected a regular file)",
                       "configs/pipe.json: skipped: a FIFO, not a regular file",
                   }));
  EXPECT_EQ(r.files, std::vector<std::string>{"configs/good.json"});
  EXPECT_FALSE(r.Ok());
  // Named on the command line, a FIFO is refused at once rather than read.
  const engine::ValidationReport named = engine::ValidateAssets(tmp.Root(), {"configs/pipe.json"});
  ASSERT_EQ(named.problems.size(), 1u);
  EXPECT_EQ(named.problems[0].Text(), "configs/pipe.json: a FIFO, not a regular file");
}

TEST(NewAsset, WritesDefaultsUnderTheMenuNameAndNeverOverwrites) {
  RegisterTestTypes();
  const engine::AssetMenuEntry* e = engine::AssetMenu::Find("Configs/Test Config");
  ASSERT_NE(e, nullptr);
  // The menu path and the type name lead to the same entry, compared by address.
  EXPECT_EQ(engine::AssetMenu::Find("TestConfig"), e);
  TempAssets tmp;
  // The file name comes from the third argument of RegisterConfigAsset, "Test config", not from
  // the menu path, which spells it "Test Config". As the name is then taken, the next call adds a
  // 1.
  EXPECT_EQ(engine::CreateConfigAssetFile(tmp.Root(), *e), "configs/Test config.json");
  EXPECT_EQ(engine::CreateConfigAssetFile(tmp.Root(), *e), "configs/Test config 1.json");
  EXPECT_EQ(engine::CreateConfigAssetFile(tmp.Root(), *e, "configs/player", "Mine"), "configs/player/Mine.json");
  EXPECT_THROW(engine::CreateConfigAssetFile(tmp.Root(), *e, "../out"), std::invalid_argument);

  testing_support::TestWorld world;
  engine::AssetDatabase db(world, tmp.Root());
  auto c = db.LoadConfig<TestConfig>("configs/Test config.json");
  // The expected values are the member initialisers of TestConfig, such as speed 15, so the file
  // just written must carry those through a load.
  const TestConfig defaults;
  EXPECT_EQ(c->speed, defaults.speed);
  EXPECT_EQ(c->label, defaults.label);
  EXPECT_EQ(c->offset, defaults.offset);
  EXPECT_EQ(c->other, nullptr);
  // Writing the loaded object gives the same value as the type's default asset, so nothing is lost
  // or added on the way through the file.
  EXPECT_EQ(db.WriteConfig(*c), engine::DefaultConfigAsset("TestConfig"));
  // Mover is registered, but as a component and not as a config asset, so there is no default file
  // for it.
  EXPECT_THROW(engine::DefaultConfigAsset("Mover"), std::invalid_argument);
}

}  // namespace
