// Replays of the game: the bot's plays are recorded one replay per level (a lost play and the
// restart that wins it in one), each under a kilobyte, and each plays back to the same end in a
// world of its own; a replay changed in any way that matters diverges at the frame it shows,
// and files that are not this build's replays are refused. The program plays one back.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/BuildId.h"
#include "app/HeadlessBot.h"
#include "app/ReplayLibrary.h"
#include "app/ReplayPlayback.h"
#include "app/ReplayRecorder.h"
#include "engine/core/Replay.h"
#include "shell/debug/ReplayCommand.h"
#include "tests/app/GameDriver.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Replay;
using engine::ReplayRecord;
using Kind = ReplayRecord::Kind;

const std::filesystem::path kAssets = SWAYSHOT_SOURCE_DIR "/assets";

// The bot's plays of the first two levels, each first lost on purpose and then won, recorded
// into one data folder for the whole test binary.
class RecordedPlays : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the fixture, so the tests share one
  // recording and must leave the kept replays as they found them. The world and the game are
  // locals and are gone when the tests run; what lasts is the folder, the bot's exit code and its
  // output.
  static void SetUpTestSuite() {
    dir = new testing_support::TempDir("swayshot-replays");
    auto store = std::make_shared<testing_support::MemoryStore>();
    testing_support::TestWorld world;
    testing_support::GameDriver game(world, store);
    // The recorder goes in before the bot runs, so that the first level is recorded from its
    // beginning.
    app::ReplayRecorder::Install(world, {dir->Path(), app::BuildId(), 5, true, 0.02f});
    app::BotOptions options;
    options.levels = 2;
    options.missFirst = true;
    std::ostringstream out, err;
    // The exit code is stored rather than checked here. Each test of the fixture opens by
    // asserting that it is 0 and prints botOut if it is not.
    botExit = app::HeadlessBot(world, game.Manager(), options).Run(out, err);
    botOut = out.str() + err.str();
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  // Lists the folder afresh on each call, oldest first, so index 0 is the bot's first level and
  // index 1 its second.
  static std::vector<app::ReplayLibrary::Entry> Kept() { return app::ReplayLibrary(dir->Path()).List(); }
  // Throws engine::ReplayError when the file is refused, for instance because it names another
  // build than the running one.
  static Replay Load(const std::filesystem::path& file) { return app::LoadReplay(file, app::BuildId()); }

  static testing_support::TempDir* dir;
  static int botExit;
  static std::string botOut;
};

testing_support::TempDir* RecordedPlays::dir = nullptr;
// Stays -1 until the bot has finished, so tests that run without a completed recording fail at
// their first assertion.
int RecordedPlays::botExit = -1;
std::string RecordedPlays::botOut;

// The records of one kind, in recorded order. The pointers lead into r.records, so r must outlive
// them and its records must not be added to or reordered meanwhile.
std::vector<const ReplayRecord*> Of(const Replay& r, Kind kind) {
  std::vector<const ReplayRecord*> out;
  for (const ReplayRecord& rec : r.records)
    if (rec.kind == kind) out.push_back(&rec);
  return out;
}

TEST_F(RecordedPlays, EachLevelIsOneSmallReplayThatPlaysBackToTheSameEnds) {
  ASSERT_EQ(botExit, 0) << botOut;
  const auto kept = Kept();
  ASSERT_EQ(kept.size(), 2u);
  for (std::size_t level = 0; level < kept.size(); ++level) {
    const Replay r = Load(kept[level].file);
    EXPECT_LT(kept[level].bytes, 1024u) << kept[level].id;
    EXPECT_EQ(r.header.level, static_cast<int>(level));
    // The header holds the progress from before the level: 0 levels completed for the first
    // replay, 1 for the second.
    EXPECT_EQ(r.header.levelsCompleted, static_cast<int>(level));
    // The deliberate miss, the restart from the lost screen, then the win.
    const auto ends = Of(r, Kind::PlayEnd);
    // This one has to be an ASSERT, because the lines below index both ends.
    ASSERT_EQ(ends.size(), 2u) << kept[level].id;
    EXPECT_FALSE(ends[0]->won);
    EXPECT_TRUE(ends[1]->won);
    EXPECT_GT(ends[1]->score, 0);
    EXPECT_EQ(Of(r, Kind::PlayStart).size(), 2u);
    // The integer division gives the full hash intervals up to the win. Were kHashEvery 50, a win
    // at frame 730 would ask for at least 14 hashes. It is a lower bound because recording may go
    // on after the win.
    EXPECT_GE(Of(r, Kind::Hash).size(), static_cast<std::size_t>(ends[1]->frame / Replay::kHashEvery));
    const app::ReplayResult played = app::VerifyReplay(r, kAssets);
    EXPECT_TRUE(played.ok) << kept[level].id << ": " << played.message;
    EXPECT_EQ(played.message, "REPLAY ok frames=" + std::to_string(played.frames));
    // Playback must get at least as far as the win; stopping early with an ok would prove nothing
    // about the ending.
    EXPECT_GE(played.frames, ends[1]->frame);
  }
  // The second level starts from the progress the first one saved.
  EXPECT_EQ(Load(kept[1].file).header.score, Of(Load(kept[0].file), Kind::PlayEnd)[1]->score);
}

// Makes one change at a time to a good replay and expects playback to fail with a message that
// fits that change.
TEST_F(RecordedPlays, AChangedReplayDivergesAtTheFrameWherePlayWentAnotherWay) {
  ASSERT_EQ(botExit, 0) << botOut;
  const Replay original = Load(Kept().at(0).file);
  // The frame of the winning shot: the last press on the middle of the screen before the win.
  const std::int64_t win = Of(original, Kind::PlayEnd).at(1)->frame;
  // An index into the records, not a frame. Zero also means that nothing was found, and the
  // assertion below rules it out, which keeps the at - 1 of the first change within the vector.
  std::size_t shot = 0;
  for (std::size_t i = 0; i < original.records.size(); ++i)
    if (original.records[i].kind == Kind::Input && original.records[i].frame < win) shot = i;
  ASSERT_GT(shot, 0u);

  struct Change {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything and are handed the index of
    // the shot instead.
    void (*apply)(Replay&, std::size_t shot);
    const char* says;
  };
  const Change changes[] = {
      {"the shots come half a second late",
       [](Replay& r, std::size_t at) {
         // Moves the shot's last input record and the record before it by the same amount, so the
         // gap between them stays: frames 700 and 702 would become 725 and 727. Half a second
         // being 25 frames makes a frame 0.02 s.
         for (std::size_t i = at - 1; i <= at; ++i) r.records[i].frame += 25;
       },
       "REPLAY diverged at frame "},
      {"a recorded state hash is off",
       [](Replay& r, std::size_t) {
         for (ReplayRecord& rec : r.records)
           if (rec.kind == Kind::Hash) {
             // One flipped bit in the first hash is enough. Later hashes stay right, so the
             // mismatch must be noticed at that one record.
             rec.hash ^= 1;
             break;
           }
       },
       "differs (hash "},
      {"the win is recorded with another score",
       [](Replay& r, std::size_t) {
         // Just the won play is altered. The lost one before it still matches, so playback has to
         // get through the restart to reach the difference.
         for (ReplayRecord& rec : r.records)
           if (rec.kind == Kind::PlayEnd && rec.won) rec.score += 1;
       },
       ", recorded won with score "},
      {"another gun is recorded",
       [](Replay& r, std::size_t) {
         for (ReplayRecord& rec : r.records)
           if (rec.kind == Kind::PlayStart) rec.gun = "Bazooka";
       },
       "recorded with the Bazooka"},
  };
  for (const Change& c : changes) {
    Replay changed = original;
    c.apply(changed, shot);
    // The delayed shot may now lie behind records of later frames, so frame order is restored. A
    // stable sort keeps records of the same frame in the order they were recorded.
    std::stable_sort(changed.records.begin(), changed.records.end(),
                     [](const ReplayRecord& a, const ReplayRecord& b) { return a.frame < b.frame; });
    // Serializing the changed records gives bytes that Parse accepts, so the change is found by
    // playing and not refused as a damaged file.
    const app::ReplayResult result = app::VerifyReplay(Replay::Parse(changed.Serialize()), kAssets);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_NE(result.message.find(c.says), std::string::npos) << c.what << ": " << result.message;
  }
}

TEST_F(RecordedPlays, FilesThatAreNotThisBuildsWholeReplaysAreRefusedNamingTheFile) {
  ASSERT_EQ(botExit, 0) << botOut;
  const auto file = Kept().at(0).file;
  Replay other = Load(file);
  other.header.buildId = "0123456789ab";
  const std::string bytes = app::ReadWholeFile(file);
  std::string damaged = bytes;
  // Flips a single bit in the middle of the file, leaving its length as it was, so the damage
  // cannot be told from the size.
  damaged[damaged.size() / 2] ^= 0x01;
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"other-build.swreplay", other.Serialize(), "recorded by build 0123456789ab, and this is build "},
      {"damaged.swreplay", damaged, "damaged"},
      {"cut.swreplay", bytes.substr(0, bytes.size() - 5), "cut short"},
      {"preferences.swreplay", "SQLite format 3", "not a Swayshot replay"},
  };
  for (const auto& c : cases) {
    const auto path = dir->Path() / c.name;
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // Load reads them. Binary mode keeps them from being translated.
    std::ofstream(path, std::ios::binary) << c.bytes;
    try {
      // Getting past this call is the failure. Just ReplayError is caught; an exception of another
      // type would fail the test by itself.
      Load(path);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const engine::ReplayError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string() + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST_F(RecordedPlays, TheProgramPlaysOneBackAndExitsNonZeroWhenItDiverges) {
  ASSERT_EQ(botExit, 0) << botOut;
  const auto file = Kept().at(1).file;
  Replay changed = Load(file);
  // Swaps the result of both plays, so the recorded loss already disagrees with playback before
  // the win is reached.
  for (ReplayRecord& rec : changed.records)
    if (rec.kind == Kind::PlayEnd) rec.won = !rec.won;
  const auto changedFile = dir->Path() / "changed.swreplay";
  std::ofstream(changedFile, std::ios::binary) << changed.Serialize();
  const auto garbage = dir->Path() / "garbage.swreplay";
  std::ofstream(garbage) << "no replay here";
  // The exit code separates the outcomes: 0 for a faithful playback, 1 for a divergence, 2 for a
  // file that could not be read as a replay.
  const struct {
    std::filesystem::path file;
    int exit;
    const char* says;
  } cases[] = {
      {file, 0, "REPLAY ok frames="},
      {changedFile, 1, "REPLAY diverged at frame "},
      {garbage, 2, "not a Swayshot replay"},
  };
  for (const auto& c : cases) {
    const std::string out = (dir->Path() / "out.txt").string(), err = (dir->Path() / "err.txt").string();
    const int exit = testing_support::RunProgram(SWAYSHOT_BINARY_DIR "/swayshot", {"--headless", "--replay", c.file.string()}, out,
                                                 err);
    std::stringstream text;
    // Both streams are searched together, so the test does not fix which of them carries the
    // message.
    for (const std::string& written : {out, err}) {
      std::ifstream in(written);
      text << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(exit, c.exit) << c.file << "\n" << text.str();
    EXPECT_NE(text.str().find(c.says), std::string::npos) << c.file << "\n" << text.str();
  }
}

TEST(ReplayLibrary, KeepsTheLastTwentyWithinItsSizeAndIdsNeverLeaveTheFolder) {
  testing_support::TempDir dir("swayshot-library");
  app::ReplayLibrary library(dir.Path());
  std::vector<std::string> ids;
  for (int i = 0; i < 25; ++i) {
    // The argument repeats after 13 calls, yet the ids must differ. If equal arguments gave equal
    // ids, 25 writes would leave 13 files and the count below would fail.
    ids.push_back(app::ReplayLibrary::NewId(i % 13));
    library.Write(ids.back(), std::string(100, 'r'));
  }
  auto kept = library.List();
  ASSERT_EQ(kept.size(), app::ReplayLibrary::kKept);
  // Of 25 written the last 20 stay, so indexes 0 to 4 are gone and the oldest left is number 5.
  EXPECT_EQ(kept.front().id, ids[5]);
  EXPECT_EQ(kept.back().id, ids.back());
  // Large replays: the size bound drops the oldest, never the one just written.
  const std::string big(app::ReplayLibrary::kMostBytes / 3, 'b');
  // Three thirds come within two bytes of the whole bound, so none of the 100-byte replays still
  // fits beside them.
  for (int i = 0; i < 3; ++i) library.Write(app::ReplayLibrary::NewId(0), big);
  std::uintmax_t total = 0;
  for (const auto& e : library.List()) total += e.bytes;
  EXPECT_LE(total, app::ReplayLibrary::kMostBytes);
  EXPECT_EQ(library.List().back().bytes, big.size());
  // One byte over the bound by itself, and still kept, since the replay just written is exempt
  // from the size limit.
  library.Write("toolarge", std::string(app::ReplayLibrary::kMostBytes + 1, 'x'));
  EXPECT_TRUE(library.Find("toolarge"));
  // Nothing half-written is left about.
  for (const auto& e : std::filesystem::directory_iterator(library.Folder()))
    EXPECT_EQ(e.path().extension(), app::ReplayLibrary::kExtension) << e.path();
  // Saved copies stay apart and never overwrite each other.
  const auto a = library.SaveCopy(ids.back(), "one"), b = library.SaveCopy(ids.back(), "two");
  EXPECT_NE(a, b);
  // Read after the second copy was written, which shows that the second left the first alone.
  EXPECT_EQ(app::ReadWholeFile(a), "one");
  EXPECT_EQ(a.parent_path(), library.SavedFolder());
  for (const std::string& bad :
       {std::string(), std::string("../escape"), std::string("a/b"), std::string("x.swreplay"), std::string(65, 'a')})
    EXPECT_FALSE(app::ReplayLibrary::ValidId(bad)) << bad;
  // Write throws on a bad id, while Find just reports that there is no such replay.
  EXPECT_THROW(library.Write("../escape", "x"), std::invalid_argument);
  EXPECT_FALSE(library.Find("../replays/" + ids.back()));
}

}  // namespace

namespace {

TEST(ReplayConsole, ListsTheKeptReplaysAndSavesTheCurrentOneUnderTheNameItSays) {
  testing_support::TempDir dir("swayshot-replay-console");
  testing_support::TestWorld world;
  testing_support::GameDriver game(world, std::make_shared<testing_support::MemoryStore>());
  engine::di::SignalBus& bus = game.Context().container().Resolve<engine::di::SignalBus>();
  TavrinDemo::Debug::ReplayCommand command;
  // The command answers through the log, so the capture has to exist before the first Execute.
  testing_support::LogCapture log;
  command.SetWhat("save");
  command.Execute(bus);
  EXPECT_TRUE(log.Contains("this run records no replays"));  // no recorder yet

  app::ReplayRecorder& recorder = app::ReplayRecorder::Install(world, {dir.Path(), app::BuildId(), 1, true, 0.02f});
  // The command still holds "save" from before. The recorder is there now, but no frame has run,
  // so the answer changes to the second refusal.
  command.Execute(bus);
  EXPECT_TRUE(log.Contains("replay save: no level has been played yet"));
  world.Frames(60);
  ASSERT_TRUE(recorder.Recording());
  command.Execute(bus);
  const std::string said = "replay saved as ";
  std::string path;
  // Takes the path from the line that starts with the announcement; rfind at position 0 matches at
  // the start of the line and nowhere else.
  for (const std::string& line : log.Lines())
    if (line.rfind(said, 0) == 0) path = line.substr(said.size());
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(std::filesystem::path(path).parent_path(), app::ReplayLibrary(dir.Path()).SavedFolder());
  // The level is still being played, so this shows that a copy saved in the middle of a recording
  // is already a complete, loadable replay.
  const Replay saved = app::LoadReplay(path, app::BuildId());
  EXPECT_EQ(saved.header.level, 0);
  EXPECT_GE(saved.LastFrame(), 50);  // the hash of frame 50 is in

  command.SetWhat("list");
  command.Execute(bus);
  // Neither the recording in progress nor the copy just saved counts as kept, hence 0.
  EXPECT_TRUE(log.Contains("0 replays kept in " + app::ReplayLibrary(dir.Path()).Folder().string()));
  EXPECT_TRUE(log.Contains("recording now: " + recorder.CurrentId()));
  command.SetWhat("delete");
  command.Execute(bus);
  EXPECT_TRUE(log.Contains("replay: expected list or save, got 'delete'"));
}

}  // namespace
