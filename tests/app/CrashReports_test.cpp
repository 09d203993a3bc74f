// Crash reports: a crash forced through the testers' command (a fatal signal, an abort, an
// uncaught exception, a failed assertion) leaves a record that names the function that crashed,
// with the last log lines and the play's replay; the next start turns it into a well-formed
// FATAL log record that reaches a collector, keeps its replay (which plays the run up to the
// crash) and removes it; a record that cannot be read is moved aside and said; and a crash in
// the middle of saving loses no progress that was saved.

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/BuildId.h"
#include "app/CrashReporting.h"
#include "app/HeadlessBot.h"
#include "app/ReplayLibrary.h"
#include "app/ReplayPlayback.h"
#include "app/ReplayRecorder.h"
#include "engine/core/Log.h"
#include "engine/core/Replay.h"
#include "engine/di/SignalBus.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/AnalyticsUploader.h"
#include "engine/platform/CrashHandler.h"
#include "engine/platform/CrashReports.h"
#include "engine/platform/PreferenceStore.h"
#include "framework/debug/CommandType.h"
#include "shell/debug/SignalCommand.h"
#include "tests/app/GameDriver.h"
#include "tests/engine/platform/AnalyticsCollector.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kReplayId = "1799000000000-level03";

// The bytes of a replay cut short, as the recorder holds them in the middle of a play.
const std::string& CutReplay() {
  static const std::string bytes = [] {
    engine::ReplayWriter w;
    engine::ReplayHeader h;
    h.buildId = app::BuildId();
    h.level = 3;
    w.Begin(h);
    engine::ReplayRecord r;
    r.frame = 12;
    r.input.kind = engine::InputEntry::Kind::KeyTap;
    r.input.key = engine::Key::Space;
    w.Add(r);
    return w.Bytes();
  }();
  return bytes;
}

// The testers' command, as the console runs it once a testers' command list names it.
void RunCrashTestCommand(const std::string& how) {
  TavrinDemo::Debug::RegisterDebugCommands();
  const auto* type = Tavrin::Debug::Commands::CommandTypeRegistry::Find("CrashTestCommand");
  if (!type) std::abort();
  auto command = type->create();
  type->values.at(0).assign(*command, how);
  engine::di::SignalBus bus;
  command->Execute(bus);
}

// In the death test's child: records armed, a play under way, the log written, then the crash.
void CrashInAPlay(const fs::path& dir, const std::string& how) {
  engine::Log::SetConsoleEnabled(false);
  engine::Log::DeliverQueued();  // this thread is the main loop
  engine::crash::Install(dir, app::BuildId());
  engine::crash::NoteReplay(kReplayId, CutReplay().data(), CutReplay().size());
  engine::crash::NoteFrame(77);
  for (int i = 0; i < 60; ++i) engine::Log::Info("line {}", i);
  if (how == "throw") {
    // The test framework catches what its statement throws; on a thread of its own nothing
    // does, as nothing does above the game's main loop.
    std::thread([&] { RunCrashTestCommand(how); }).join();
  }
  RunCrashTestCommand(how);
}

engine::CrashRecord OnlyRecord(const fs::path& dir) {
  const engine::CrashReports reports(dir);
  const auto waiting = reports.Waiting();
  if (waiting.size() != 1) throw std::runtime_error(std::to_string(waiting.size()) + " crash records");
  return reports.Read(waiting[0].stem().string());
}

TEST(CrashRecordDeathTest, EachWayOfCrashingLeavesARecordNamingTheFunctionThatCrashed) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes where this test looks
  const struct {
    const char* how;
    int signal;
    const char* kind;
    const char* type;
    const char* message;
  } cases[] = {
      {"segv", SIGSEGV, "signal", "SIGSEGV", "a fatal signal"},
      {"abort", SIGABRT, "signal", "SIGABRT", "the program aborted"},
      {"throw", SIGABRT, "exception", "std::runtime_error", "crash-test: an exception nobody catches"},
      {"assert", SIGABRT, "assert", "assertion", "crash-test: an assertion that fails"},
  };
  for (const auto& c : cases) {
    testing_support::TempDir dir("swayshot-crash");
    EXPECT_EXIT(CrashInAPlay(dir.Path(), c.how), testing::KilledBySignal(c.signal), "") << c.how;
    engine::CrashRecord r;
    ASSERT_NO_THROW(r = OnlyRecord(dir.Path())) << c.how;
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.type, c.type);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(r.buildId, app::BuildId());
    const std::string stack = engine::NamedStack(r);
    EXPECT_NE(stack.find("CrashOnPurpose"), std::string::npos) << c.how << ":\n" << stack;
    // The last 50 lines of the main loop, the command's own warning last (on the thread the
    // exception escapes from, it waits for a next frame that never comes).
    ASSERT_EQ(r.log.size(), 50u);
    EXPECT_EQ(r.log.back(), std::string(c.how) == "throw"
                                ? std::string("[Log] line 59")
                                : std::string("[Warning] crash-test: crashing on purpose (") + c.how + ")");
    EXPECT_EQ(r.replayId, kReplayId);
    EXPECT_EQ(r.frame, 77);
    EXPECT_EQ(r.replay, CutReplay());
  }
}

TEST(CrashRecordDeathTest, TheNextStartSendsItAsAFatalLogRecordKeepsItsReplayAndRemovesIt) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes where this test looks
  testing_support::TempDir dir("swayshot-crash");
  EXPECT_EXIT(CrashInAPlay(dir.Path(), "segv"), testing::KilledBySignal(SIGSEGV), "");
  // A record nobody can read, beside it.
  std::ofstream(dir.Path() / engine::crash::kFolder / "crash-1-2.crash") << "SWAYSHOT-CRASH 1\ntime soon\n";
  testing_support::LogCapture log;
  EXPECT_EQ(app::SendEarlierCrashes(dir.Path()), 1);
  EXPECT_TRUE(engine::CrashReports(dir.Path()).Waiting().empty());
  EXPECT_TRUE(fs::exists(dir.Path() / engine::crash::kFolder / "unreadable" / "crash-1-2.crash"));
  EXPECT_TRUE(log.Contains("a crash record could not be read and was moved to "));
  // The replay is kept, finished where the crash came.
  const auto kept = app::ReplayLibrary(dir.Path()).Find(kReplayId);
  ASSERT_TRUE(kept);
  const engine::Replay replay = app::LoadReplay(*kept, app::BuildId());
  EXPECT_EQ(replay.LastFrame(), 77);

  testing_support::AnalyticsCollector collector;
  engine::AnalyticsSettings settings;
  settings.endpoint = collector.Url();
  engine::AnalyticsUploader uploader(dir.Path() / engine::AnalyticsOutbox::kFileName, settings);
  for (int i = 0; i < 500 && collector.Events().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(collector.Events().size(), 1u);
  EXPECT_TRUE(collector.Problems().empty()) << collector.Problems().front();
  const auto events = collector.Events();
  const auto& event = events[0];
  EXPECT_EQ(event.name, engine::kCrashEventName);
  EXPECT_EQ(event.severityNumber, 21);
  EXPECT_EQ(event.severityText, "FATAL");
  std::map<std::string, std::string> attributes;
  for (const auto& a : event.attributes)
    if (a["value"].contains("stringValue")) attributes[a["key"]] = a["value"]["stringValue"];
  EXPECT_EQ(attributes["exception.type"], "SIGSEGV");
  EXPECT_EQ(attributes["exception.message"], "a fatal signal");
  EXPECT_NE(attributes["exception.stacktrace"].find("CrashOnPurpose"), std::string::npos) << attributes["exception.stacktrace"];
  EXPECT_EQ(attributes["swayshot.replay.id"], kReplayId);
}

TEST(CrashRecordDeathTest, ACaughtAndLoggedExceptionGoesOutAsAnErrorRecord) {
  testing_support::TempDir dir("swayshot-crash");
  {
    engine::Log::DeliverQueued();
    const app::CrashReporting reporting(dir.Path());
    engine::Log::Exception(std::out_of_range("level 99 is not in the list"));
  }
  engine::AnalyticsOutbox outbox(dir.Path() / engine::AnalyticsOutbox::kFileName, engine::AnalyticsOutbox::Mode::ReadOnly);
  const auto records = outbox.Oldest(10);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, engine::kCaughtExceptionEventName);
  EXPECT_NE(records[0].attributes.find(R"("key":"exception.type","value":{"stringValue":"std::out_of_range"})"), std::string::npos)
      << records[0].attributes;
  EXPECT_NE(records[0].attributes.find("level 99 is not in the list"), std::string::npos);
  // The run ended well: it leaves no record file behind.
  EXPECT_TRUE(fs::is_empty(dir.Path() / engine::crash::kFolder));
}

// In the child: saves in a loop on another thread while the main thread crashes.
void CrashWhileSaving(const fs::path& dir) {
  engine::crash::Install(dir, app::BuildId());
  auto store = engine::SqlitePreferenceStore::OpenInDataDirectory(dir.string());
  store->SetString("LevelsCompleted", "3");
  std::atomic<int> saves{0};
  std::thread saver([&] {
    auto own = engine::SqlitePreferenceStore::OpenInDataDirectory(dir.string());
    for (int i = 0;; ++i) {
      own->SetString("ScoreAmount", std::to_string(i));
      saves = i;
    }
  });
  while (saves < 200) std::this_thread::yield();
  RunCrashTestCommand("segv");
}

TEST(CrashRecordDeathTest, ACrashInTheMiddleOfSavingLosesNoSavedProgress) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes where this test looks
  testing_support::TempDir dir("swayshot-crash");
  EXPECT_EXIT(CrashWhileSaving(dir.Path()), testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(OnlyRecord(dir.Path()).type, "SIGSEGV");
  auto store = engine::SqlitePreferenceStore::OpenInDataDirectory(dir.Path().string());
  EXPECT_EQ(store->GetString("LevelsCompleted"), "3");
  EXPECT_GE(std::stoi(store->GetString("ScoreAmount")), 199);  // the last committed save or the one after
}

// In the child: the game with its recorder, the bot playing the first level, and the testers'
// crash in the middle of the play.
void CrashInTheGame(const fs::path& dir) {
  engine::crash::Install(dir, app::BuildId());
  auto store = std::make_shared<testing_support::MemoryStore>();
  testing_support::TestWorld world;
  testing_support::GameDriver game(world, store);
  app::ReplayRecorder& recorder = app::ReplayRecorder::Install(world, {dir, app::BuildId(), 9, true, 0.02f});
  app::BotOptions options;
  options.playLimitSeconds = 8;  // stops in the middle of the first level
  std::ostringstream out, err;
  app::HeadlessBot(world, game.Manager(), options).Run(out, err);
  if (!recorder.Recording() || recorder.Frame() < 300) std::abort();
  RunCrashTestCommand("segv");
}

TEST(CrashRecordDeathTest, ACrashRecordsReplayPlaysTheRunUpToTheCrash) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes where this test looks
  testing_support::TempDir dir("swayshot-crash");
  EXPECT_EXIT(CrashInTheGame(dir.Path()), testing::KilledBySignal(SIGSEGV), "");
  const engine::CrashRecord record = OnlyRecord(dir.Path());
  ASSERT_FALSE(record.replayId.empty());
  EXPECT_GE(record.frame, 300);
  ASSERT_EQ(app::SendEarlierCrashes(dir.Path()), 1);
  const auto kept = app::ReplayLibrary(dir.Path()).Find(record.replayId);
  ASSERT_TRUE(kept);
  const app::ReplayResult result = app::VerifyReplay(app::LoadReplay(*kept, app::BuildId()), SWAYSHOT_SOURCE_DIR "/assets");
  EXPECT_EQ(result.message, "REPLAY ok frames=" + std::to_string(record.frame));
}

}  // namespace
