/*
 * Tests the localisation table from sheet to screen: importing CSV responses, looking up and
 * formatting texts, saving the table as an asset, fetching it over HTTP and showing it in labels.
 * Most tests pass a made-up response straight to OnLocalizationReceived and read the result back
 * through Get, while the HTTP fixture fetches from a local server and runs frames until its
 * callback has come. A refused import must leave the earlier table in place, so the tests for
 * refusals import a good sheet first. The last test compares the shipped asset with a new import
 * of its sheet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonFormat.h"
#include "engine/di/Context.h"
#include "engine/di/Installer.h"
#include "engine/platform/HttpClient.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "framework/localization/Localizable.h"
#include "framework/localization/LocalizationManagerSO.h"
#include "tests/engine/platform/HttpTestServer.h"
#include "tests/support/TestWorld.h"

using engine::HttpResponse;
using Tavrin::Services::Localization::FormatArgs;
using Tavrin::Services::Localization::LanguageId;
using Tavrin::Services::Localization::Localizable;
using Tavrin::Services::Localization::LocalizationManagerSO;

namespace {

// Result and status are both filled in because a response left at its defaults counts as a failed
// download, which RefusedImportsKeepTheTable uses for its first case.
HttpResponse Body(std::string body) {
  HttpResponse r;
  r.result = HttpResponse::Result::Success;
  r.statusCode = 200;
  r.body = std::move(body);
  return r;
}

class LocalizationTest : public testing::Test {
 protected:
  // Just the presence of the variable is tested, so setting it to an empty value also turns the
  // console on.
  LocalizationTest() { engine::Log::SetConsoleEnabled(std::getenv("SWAYSHOT_TEST_LOG") != nullptr); }
  testing_support::LogCapture log;
  LocalizationManagerSO so;

  // ASSERT_TRUE returns from this helper alone. After a refused sheet the test is marked as failed
  // but runs on with the table it had before.
  void Import(const std::string& csv) { ASSERT_TRUE(so.OnLocalizationReceived(Body(csv))) << csv; }
};

TEST_F(LocalizationTest, LooksUpTextsInTheCurrentLanguage) {
  // The key column is not counted as a language, and a key counts even when a cell of its row is
  // empty, hence 2 languages and 2 keys.
  Import("key,English,German\nhello,Hello,Hallo\nempty,,Leer\n");
  EXPECT_TRUE(log.Contains("Successfully imported 2 languages and 2 keys."));
  EXPECT_EQ(so.Language(), LanguageId::English);
  EXPECT_EQ(so.Get("hello"), "Hello");
  EXPECT_EQ(so.Get("empty"), "empty") << "an empty cell gives the key";
  EXPECT_EQ(so.Get("nope"), "NO KEY FOUND: nope");

  int changes = 0;
  so.LanguageChanged().Subscribe([&] { ++changes; });
  so.SetLanguage(LanguageId::German);
  EXPECT_EQ(so.Get("hello"), "Hallo");
  so.SetLanguage(LanguageId::German);
  EXPECT_EQ(changes, 2) << "setting the same language still raises the event";
  // French has no column in this sheet. The lookup then gives a not-found text with the language's
  // name instead of falling back to English.
  so.SetLanguage(LanguageId::French);
  EXPECT_EQ(so.Get("hello"), "LNG`S NOT FOUND French");
}

TEST_F(LocalizationTest, HeaderRules) {
  // A key listed twice: the first row wins. Two English columns: the first one wins.
  Import("key,English,English\nhi,First,Second\nhi,Third,Fourth\n");
  EXPECT_EQ(so.Get("hi"), "First");
  // Each English column keeps a set of its own, so one language can own two sets and the lookup
  // takes the earlier one.
  EXPECT_EQ(so.langSets.size(), 2u);

  // Columns that name no language after the last language shift nothing: they are left out.
  Import("key,English,German,Notes,\nhi,Hello,Hallo,greeting,\n");
  // The header has five cells: the key, two languages, "Notes" and an empty one. Only the two
  // languages become sets, and the German texts still come from the third column.
  EXPECT_EQ(so.langSets.size(), 2u);
  so.SetLanguage(LanguageId::German);
  EXPECT_EQ(so.Get("hi"), "Hallo");
  so.SetLanguage(LanguageId::French);
  EXPECT_EQ(so.Get("hi"), "LNG`S NOT FOUND French");
  // Counting from 0, index 3 is the mark after "LNG". It is a backtick and not an apostrophe, and
  // the texts expected above depend on that.
  EXPECT_EQ(std::string(LocalizationManagerSO::kNoLanguage)[3], '`');
}

TEST_F(LocalizationTest, Formatting) {
  Import("key,English\nlevel,LEVEL {0}\nbraces,\"{{{0}}} {1,6}|{0,-3}|\"\n");
  // A null pointer skips formatting, so the placeholder stays in the text. An empty argument list,
  // as used further down, does format and fails at {0}.
  EXPECT_EQ(so.Get("level", nullptr), "LEVEL {0}");
  const FormatArgs seven{engine::Value(7)};
  EXPECT_EQ(so.Get("level", &seven), "LEVEL 7");
  const FormatArgs two{engine::Value("a"), engine::Value(true)};
  // Traced: {{ gives {, {0} gives a and }} gives }. Then {1,6} pads True on the left to six
  // characters, which adds two spaces to the one in the text, and {0,-3} pads a on the right to
  // three.
  EXPECT_EQ(so.Get("braces", &two), "{a}   True|a  |");
  EXPECT_EQ(so.Get("missing", &seven), "NO KEY FOUND: missing") << "not-found texts are formatted too";
  const FormatArgs none;
  EXPECT_THROW(so.Get("level", &none), std::invalid_argument) << "a placeholder past the arguments";
  // Both texts import without complaint, and their errors come up when they are formatted: a
  // format specifier after the colon, and a placeholder that is not closed.
  Import("key,English\nbad,{0:N2}\nopen,{0\n");
  EXPECT_THROW(so.Get("bad", &seven), std::invalid_argument);
  EXPECT_THROW(so.Get("open", &seven), std::invalid_argument);
}

TEST_F(LocalizationTest, RefusedImportsKeepTheTable) {
  // This good table has to be in place first, since every case below checks that it is still there
  // after the refusal.
  Import("key,English\nhello,Hello\n");
  struct Case {
    const char* name;
    HttpResponse response;
    const char* logged;
  };
  HttpResponse failed;
  failed.error = "HTTP 500";
  // Rows are counted from 1 with the header included, so in the short row case "bye,Bye" is row 3,
  // with two cells where the header has three. In the shifted case the unknown cell stands before
  // a language, unlike the trailing columns that HeaderRules accepts.
  const Case cases[] = {
      {"failed download", failed, "Couldn't fetch localization."},
      {"empty body", Body(""), "Localization file is corrupt."},
      {"empty header", Body(",,\nhello,Hi,Hallo\n"), "Localization file is corrupt."},
      {"short row", Body("key,English,German\nhello,Hi,Hallo\nbye,Bye\n"), "Row 3 of the sheet"},
      // Each of these would have imported as a wrong or empty table.
      {"shifted columns", Body("key,english,German\nhi,Hello,Hallo\n"),
       "Header cell 2 (\"english\") names no language, so German and every language after it would take the texts of the "
       "column to its left"},
      {"no language", Body("key,Klingon,Elvish\nhi,a,b\n"), "The header names no language"},
      {"header only", Body("key,English,German\n"), "The sheet has a header but no rows of texts"},
      {"sign-in page", Body("\n<!DOCTYPE html><html><body>Sign in, please</body></html>\n"), "The download is an HTML page"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps a message logged by an earlier case from satisfying this
    // one's check.
    testing_support::LogCapture caught;
    EXPECT_FALSE(so.OnLocalizationReceived(c.response)) << c.name;
    EXPECT_TRUE(caught.Contains(c.logged)) << c.name;
    // Keys, sets and a looked-up text are all checked, because an import given up halfway could
    // have replaced one of them and not the others.
    EXPECT_EQ(so.keys, (std::vector<std::string>{"hello"})) << c.name;
    ASSERT_EQ(so.langSets.size(), 1u) << c.name;
    EXPECT_EQ(so.Get("hello"), "Hello") << c.name;
  }
}

TEST_F(LocalizationTest, TheTableIsSavedWithTheAssetButTheLanguageIsNot) {
  Tavrin::Services::Localization::RegisterLocalizationTypes();
  // The sample has a comma inside a quoted cell and a letter outside ASCII, so the round trip
  // covers both.
  Import("key,English,German\nhello,\"Hello, you\",Hallo\nbye,Bye,Tschüss\n");
  so.sheetUrl = "https://example.org/sheet.csv";
  // Switched away from English before saving, so that a language written into the asset would show
  // up as German in the check after loading.
  so.SetLanguage(LanguageId::German);

  // The process id in the folder name keeps test runs going on at the same time apart.
  const auto root = std::filesystem::temp_directory_path() / ("swayshot_loc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "localization");
  testing_support::TestWorld world;
  {
    // The writing database is gone before the second one opens the folder, so the loaded table
    // comes from the JSON file and not from an object the first one held.
    engine::AssetDatabase db(world, root);
    engine::WriteJsonFile(root / "localization/Localization.json", db.WriteConfig(so));
  }
  engine::AssetDatabase db(world, root);
  auto loaded = db.LoadConfig<LocalizationManagerSO>("localization/Localization.json");
  // Removed before the checks, since a failing ASSERT returns at once and would leave the folder
  // behind.
  std::filesystem::remove_all(root);
  EXPECT_EQ(loaded->sheetUrl, so.sheetUrl);
  EXPECT_EQ(loaded->keys, so.keys);
  ASSERT_EQ(loaded->langSets.size(), 2u);
  EXPECT_EQ(loaded->langSets[1].Language, LanguageId::German);
  EXPECT_EQ(loaded->langSets[0].Live(), so.langSets[0].Live());
  EXPECT_EQ(loaded->Language(), LanguageId::English);
  EXPECT_EQ(loaded->Get("hello"), "Hello, you");
}

// The import end to end, over HTTP from a server on this machine.
class LocalizationHttpTest : public LocalizationTest {
 protected:
  // The bad routes fail for different reasons: /gone.csv sends a well-formed sheet under status
  // 500, so the status alone must refuse it, /corrupt.csv has nothing but blank cells, and
  // /short.csv lacks the last cell of its third row.
  LocalizationHttpTest() {
    http.server.Get("/sheet.csv", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("key,English,Russian\nplay,Play,Играть\nquit,Quit,Выход\n", "text/csv");
    });
    http.server.Get("/gone.csv", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("key,English\nplay,Broken\n", "text/csv");
    });
    http.server.Get("/corrupt.csv",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("\n\n , ,\n", "text/csv"); });
    http.server.Get("/short.csv", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("key,English,Russian\nplay,Play,Играть\nquit,Quit\n", "text/csv");
    });
  }

  // Runs frames until the import has completed; gives its outcome.
  std::optional<bool> Update(const std::string& path) {
    so.sheetUrl = http.Url(path);
    std::optional<bool> outcome;
    so.UpdateLocalization(client, [&](bool imported) { outcome = imported; });
    // Gives up after 500 frames, with pauses that add up to at least 2.5 seconds. The empty result
    // then equals neither true nor false, so the test fails instead of hanging.
    for (int i = 0; i < 500 && !outcome; ++i) {
      world.Frame();
      if (!outcome) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return outcome;
  }

  // The order of these members matters: the client is built from the world, and destruction runs
  // in reverse, so the client goes first and the server last.
  testing_support::HttpTestServer http;
  testing_support::TestWorld world;
  engine::HttpClient client{world};
};

TEST_F(LocalizationHttpTest, ImportsFromAUrlAndRefusesBadSheets) {
  EXPECT_EQ(Update("/sheet.csv"), true);
  EXPECT_EQ(so.Get("play"), "Play");
  so.SetLanguage(LanguageId::Russian);
  EXPECT_EQ(so.Get("quit"), "Выход");

  // /absent.csv has no route on the server. The table is not imported again between the paths, so
  // a single wrongly accepted sheet would also fail the checks for the paths after it.
  for (const char* path : {"/gone.csv", "/corrupt.csv", "/short.csv", "/absent.csv"}) {
    EXPECT_EQ(Update(path), false) << path;
    EXPECT_EQ(so.keys, (std::vector<std::string>{"play", "quit"})) << path;
    EXPECT_EQ(so.Get("quit"), "Выход") << path;
  }
  EXPECT_TRUE(log.Contains("Couldn't fetch localization."));
  EXPECT_TRUE(log.Contains("Localization file is corrupt."));
  EXPECT_TRUE(log.Contains("Row 3 of the sheet"));
}

// Binds the table as the scene's localisation service.
struct TableInstaller : engine::di::Installer {
  // Must be set before the canvas is made active, because InstallBindings uses it without a null
  // check.
  LocalizationManagerSO* table = nullptr;
  void InstallBindings(engine::di::Container& c) override { table->InstallBindings(c); }
};

TEST_F(LocalizationTest, LocalizableShowsAndRefreshesItsText) {
  Import("key,English,German\nhello,Hello,Hallo\nscore,Score {0},Punkte {0}\n");
  testing_support::TestWorld world;
  world.AddSystem<engine::di::Context>(world);
  auto& root = world.CreateObject("canvas");
  // The tree is built while the canvas is inactive, so the installer has its table and the labels
  // have their keys before SetActive(true) brings them to life.
  root.SetActive(false);
  root.AddComponent<TableInstaller>().table = &so;
  auto& a = world.CreateObject("label a", &root.transform());
  auto& la = a.AddComponent<Localizable>();
  la.key = "hello";
  auto& b = world.CreateObject("label b", &root.transform());
  auto& lb = b.AddComponent<Localizable>();
  lb.key = "score";
  root.SetActive(true);

  auto* ta = a.GetComponent<engine::TextLabel>();
  auto* tb = b.GetComponent<engine::TextLabel>();
  ASSERT_NE(ta, nullptr) << "the text label is added when missing";
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(ta->Text(), "Hello");
  // No arguments have been given to this label yet, so its placeholder is shown as written.
  EXPECT_EQ(tb->Text(), "Score {0}");
  lb.UpdateParams(FormatArgs{engine::Value(12)});
  EXPECT_EQ(tb->Text(), "Score 12");

  // A disabled label does not follow the language, and catches up when enabled again.
  lb.SetEnabled(false);
  so.SetLanguage(LanguageId::German);
  EXPECT_EQ(ta->Text(), "Hallo");
  EXPECT_EQ(tb->Text(), "Score 12");
  // Enabling the label again picks up the German text together with the argument 12 it was given
  // earlier, so arguments outlast both the disabled time and the change of language.
  lb.SetEnabled(true);
  EXPECT_EQ(tb->Text(), "Punkte 12");

  la.UpdateKey("score");
  // The arguments belong to each label: this one was given none, so it shows {0} although the
  // other label with the same key shows 12.
  EXPECT_EQ(ta->Text(), "Punkte {0}");

  // A label that sizes itself to its text is resized with each new text.
  auto& fitted = world.CreateObject("fitted", &root.transform());
  auto& rect = fitted.AddComponent<engine::RectTransform>();
  auto& fitter = fitted.AddComponent<engine::ContentSizeFitter>();
  fitter.horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  auto& lf = fitted.AddComponent<Localizable>();
  lf.key = "hello";
  lf.UpdateText();
  const float shortWidth = rect.Size().x;
  EXPECT_FLOAT_EQ(shortWidth, fitted.GetComponent<engine::TextLabel>()->PreferredSize(0).x);
  lf.UpdateKey("score");
  // The language is still German here, so the text grows from "Hallo" to "Punkte 123456789" and
  // the width has to grow with it.
  lf.UpdateParams(FormatArgs{engine::Value(123456789)});
  EXPECT_GT(rect.Size().x, shortWidth);
  // The table belongs to the fixture and outlives this world, so a label still subscribed after
  // its destruction would be called by the language change on the next line.
  world.DestroyImmediate(root);
  so.SetLanguage(LanguageId::English);  // nothing left listening
}

}  // namespace

namespace {

// The shipped table is the import of the shipped sheet, in English and more.
TEST(ShippedLocalization, TheAssetMatchesItsSheet) {
  Tavrin::Services::Localization::RegisterLocalizationTypes();
  testing_support::TestWorld world;
  engine::AssetDatabase db(world, std::filesystem::path(SWAYSHOT_SOURCE_DIR) / "assets");
  auto shipped = db.LoadConfig<LocalizationManagerSO>("localization/Localization.json");

  LocalizationManagerSO fresh;
  // The stored sheetUrl is taken relative to the assets folder, and Fetch is given a plain file
  // path, so no server is needed.
  auto sheet = engine::HttpClient::Fetch(std::string(SWAYSHOT_SOURCE_DIR) + "/assets/" + shipped->sheetUrl);
  ASSERT_TRUE(sheet.Succeeded()) << sheet.error;
  ASSERT_TRUE(fresh.OnLocalizationReceived(sheet));
  EXPECT_EQ(shipped->keys, fresh.keys) << "run swayshot-tools update-localization after editing the sheet";
  // Fatal, because the loop below indexes both lists by the size of the new one.
  ASSERT_EQ(shipped->langSets.size(), fresh.langSets.size());
  for (std::size_t i = 0; i < fresh.langSets.size(); ++i) {
    EXPECT_EQ(shipped->langSets[i].Language, fresh.langSets[i].Language);
    EXPECT_EQ(shipped->langSets[i].Live(), fresh.langSets[i].Live());
  }
  ASSERT_GE(shipped->langSets.size(), 2u);
  EXPECT_EQ(shipped->langSets[0].Language, LanguageId::English);
  const FormatArgs three{engine::Value(3)};
  EXPECT_EQ(shipped->Get("level", &three), "LEVEL 3");
  // Get gives the key itself for an empty cell, so equality reveals a missing English text. An
  // English text spelled exactly like its key would fail here too.
  for (const auto& key : shipped->keys) EXPECT_NE(shipped->Get(key), key) << "no English text for " << key;
}

}  // namespace
