// The analytics client against a real collector on 127.0.0.1.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "engine/platform/AnalyticsClient.h"
#include "tests/engine/platform/AnalyticsCollector.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

// Runs the analytics client in a test world against a local collector and compares three views of
// the same events: what the collector received, what is left in the outbox file, and what was
// logged. Each event carries a sequence number, so loss, repeats and wrong order show up as a
// difference between two lists of numbers. Start brings the client up, Log records an event, and
// FramesUntil steps the world until a condition holds. Uploads run beside the frames, so the tests
// wait for a state instead of counting frames. The later tests damage the settings, lock the
// outbox from a second connection, and kill a helper process during its uploads.
extern char** environ;

namespace {

using engine::AnalyticsParam;
using testing_support::AnalyticsCollector;

// Sent as a header value. The log checks search for its s3cr3t part, so a changed value needs the
// same change in those searches.
constexpr const char* kSecret = "Bearer s3cr3t-token";

class AnalyticsUpload : public ::testing::Test {
 protected:
  AnalyticsUpload() : client(world.AddSystem<engine::AnalyticsClient>(dir.Path())) {}

  // Fills in the collector's address and short retry times, then blocks until the client reports
  // its status. An empty endpoint is replaced here, so a test that wants no collector has to call
  // the client itself.
  engine::AnalyticsApp& Start(engine::AnalyticsSettings s = {}) {
    if (s.endpoint.empty()) s.endpoint = collector.Url();
    s.retryInitialSeconds = 0.05;
    s.retryMaxSeconds = 0.2;
    // A batch size of 200 becomes 5, so that a few events already fill several requests. Any other
    // size is kept, such as the 50 used after the kill.
    if (s.batchSize == 200) s.batchSize = 5;
    std::atomic<int> status{-1};
    client.CheckAndFixDependenciesAsync(s, [&](engine::AnalyticsDependencyStatus st) { status = static_cast<int>(st); });
    // The status starts at -1, which means no answer yet. No frame is stepped here, so the answer
    // has to arrive without one; after 1000 waits of 1 ms the loop gives up and the check below
    // fails.
    for (int i = 0; i < 1000 && status < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(status, 0);
    return *client.DefaultApp();
  }

  void Log(engine::AnalyticsApp& app, std::int64_t seq) {
    // One integer, one double and one string, so that different value types cross the wire. The
    // double is half the sequence number: event 23 carries 11.5.
    const AnalyticsParam params[] = {{"seq", seq}, {"f", 0.5 * static_cast<double>(seq)}, {"who", std::string("runner")}};
    app.LogEvent("tick", params);
  }

  // Steps frames (so the client reports to the log) until `done` holds or `seconds` pass.
  template <class F>
  bool FramesUntil(F done, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      world.Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asks once more after the time is up, so a condition that came true during the last sleep
    // still counts.
    return done();
  }

  // Opens a reader of its own on the file for each call, so it counts what has been committed to
  // disk and not what the client still holds in memory.
  std::int64_t InOutbox() {
    engine::AnalyticsOutbox reader(dir.Path() / engine::AnalyticsOutbox::kFileName, engine::AnalyticsOutbox::Mode::ReadOnly);
    return reader.Count();
  }

  static std::vector<std::int64_t> Seqs(const std::vector<AnalyticsCollector::Event>& events) {
    std::vector<std::int64_t> out;
    for (auto& e : events) out.push_back(e.seq);
    return out;
  }
  // The sequence numbers expected when n events arrive once each and in order: Range(3) is 0, 1,
  // 2.
  static std::vector<std::int64_t> Range(std::int64_t n) {
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < n; ++i) out.push_back(i);
    return out;
  }

  // The order of these members matters. The client is made from dir and world, so both must stand
  // before it, and destruction runs backwards: the world goes first, while its directory and the
  // collector still exist.
  AnalyticsCollector collector;
  testing_support::TempDir dir;
  testing_support::TestWorld world;
  engine::AnalyticsClient& client;
};

TEST_F(AnalyticsUpload, SendsWellFormedBatchesOnceAndInOrderAndDeletesThemOnlyOnceTaken) {
  testing_support::LogCapture log;
  engine::AnalyticsSettings s;
  s.headers = {{"Authorization", kSecret}};
  auto& app = Start(s);
  app.SetUserProperty("tier", "gold");
  // Six frames of four events give 24, numbered 0 to 23. With at most 5 in a batch they need at
  // least five requests.
  for (int frame = 0, seq = 0; frame < 6; ++frame) {
    for (int k = 0; k < 4; ++k) Log(app, seq++);
    world.Frame();
  }
  // Both conditions are needed: the collector has an event before the client has its answer and
  // can delete the row.
  ASSERT_TRUE(FramesUntil([&] { return collector.Events().size() >= 24 && InOutbox() == 0; }));
  // Leaves time for a batch sent twice to arrive, which would make the list differ from Range(24).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto events = collector.Events();
  EXPECT_EQ(collector.Problems(), std::vector<std::string>{});
  EXPECT_EQ(Seqs(events), Range(24));
  std::map<std::size_t, int> perRequest;
  for (auto& e : events) ++perRequest[e.request];
  for (auto& [request, n] : perRequest) EXPECT_LE(n, 5) << "request " << request;

  const auto& e = events.back();
  EXPECT_EQ(e.name, "tick");
  // f and who are the second and third parameters but sit at index 2 and 3, so one attribute comes
  // ahead of the parameters. The last event is 23, and half of it is 11.5.
  EXPECT_EQ(e.attributes[2]["value"]["doubleValue"], 11.5);
  EXPECT_EQ(e.attributes[3]["value"]["stringValue"], "runner");
  std::map<std::string, std::string> resource;
  for (auto& a : e.resource) resource[a["key"]] = a["value"]["stringValue"];
  EXPECT_EQ(resource["session.id"], app.SessionId());
  EXPECT_EQ(resource["user.tier"], "gold");
  EXPECT_EQ(resource["service.name"], "swayshot");

  const auto auth = collector.HeaderValues("Authorization");
  ASSERT_FALSE(auth.empty());
  EXPECT_EQ(auth.front(), kSecret);
  for (auto& line : log.Lines()) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  EXPECT_EQ(app.UploadStatus().sentRecords, 24u);
}

TEST_F(AnalyticsUpload, A503WithRetryAfterKeepsTheBatchAndSendsItWhenTheCollectorSays) {
  testing_support::LogCapture log;
  // The first request is answered with 503 and a Retry-After of one second.
  collector.Script({{503, "1", 0}});
  auto& app = Start();
  for (int i = 0; i < 3; ++i) Log(app, i);
  world.Frame();
  ASSERT_TRUE(FramesUntil([&] { return collector.Attempts().size() >= 1; }));
  // The refused batch is still on disk: rows leave the outbox after a good answer, not when they
  // are sent.
  EXPECT_EQ(InOutbox(), 3);
  ASSERT_TRUE(FramesUntil([&] { return collector.Events().size() >= 3 && InOutbox() == 0; }));
  const auto attempts = collector.Attempts();
  ASSERT_GE(attempts.size(), 2u);
  // Start caps the client's own retry delay at 0.2 s, so a gap of nearly a second can only come
  // from the collector's Retry-After. The 0.05 s below one second is slack for timing.
  EXPECT_GE(std::chrono::duration<double>(attempts[1] - attempts[0]).count(), 0.95);
  EXPECT_EQ(Seqs(collector.Events()), Range(3));
  EXPECT_TRUE(log.Contains("HTTP 503"));
  // Reported by the main loop once the uploader says so.
  EXPECT_TRUE(FramesUntil([&] { return log.Contains("takes events again"); }));
}

TEST_F(AnalyticsUpload, ARefusedConnectionKeepsTheEventsUntilTheCollectorIsBack) {
  // Stopped before the client starts, so that the very first attempt is refused. The client keeps
  // the address it gets now, so the collector has to come back at the same one.
  collector.Stop();
  auto& app = Start();
  for (int i = 0; i < 7; ++i) Log(app, i);
  world.Frame();
  ASSERT_TRUE(FramesUntil([&] { return app.UploadStatus().failedAttempts >= 2; }));
  EXPECT_FALSE(app.UploadStatus().lastError.empty());
  EXPECT_EQ(InOutbox(), 7);
  // These two join the seven already waiting and must arrive after them.
  for (int i = 7; i < 9; ++i) Log(app, i);  // logged during the outage
  world.Frame();
  collector.Start();
  ASSERT_TRUE(FramesUntil([&] { return collector.Events().size() >= 9 && InOutbox() == 0; }));
  EXPECT_EQ(Seqs(collector.Events()), Range(9));
}

TEST_F(AnalyticsUpload, AnAnswerThatMustNotBeRetriedStopsUploadsForTheRunAndKeepsTheEvents) {
  testing_support::LogCapture log;
  collector.SetDefault({400, "", 0});
  engine::AnalyticsSettings s;
  s.headers = {{"X-Api-Key", kSecret}};
  auto& app = Start(s);
  Log(app, 0);
  Log(app, 1);
  world.Frame();
  ASSERT_TRUE(FramesUntil([&] { return app.UploadStatus().stopped; }));
  world.Frames(3);
  // Logged after uploads have stopped: it must reach the outbox, making three rows, without
  // causing a second request.
  Log(app, 2);
  world.Frames(3);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(collector.Attempts().size(), 1u);
  EXPECT_EQ(InOutbox(), 3);
  int errors = 0;
  // types runs parallel to Lines, so one index gives a line and its type.
  for (std::size_t i = 0; i < log.Lines().size(); ++i) {
    EXPECT_EQ(log.Lines()[i].find("s3cr3t"), std::string::npos);
    if (log.types[i] == engine::LogType::Error) ++errors;
  }
  EXPECT_EQ(errors, 1);
}

TEST_F(AnalyticsUpload, WithNoCollectorConfiguredTheEventsStayInTheOutbox) {
  std::atomic<int> status{-1};
  // Calls the client directly because Start would put the collector's address into the empty
  // endpoint.
  client.CheckAndFixDependenciesAsync({}, [&](engine::AnalyticsDependencyStatus st) { status = static_cast<int>(st); });
  for (int i = 0; i < 1000 && status < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(status, 0);
  auto& app = *client.DefaultApp();
  EXPECT_FALSE(app.Uploading());
  Log(app, 0);
  world.Frame();
  EXPECT_EQ(InOutbox(), 1);
}

// A bad upload setting turns uploading off and says why once, without quoting a secret; the
// events are recorded all the same, and the collector never hears from the game.
TEST_F(AnalyticsUpload, ABadUploadSettingTurnsUploadingOffButNeverRecording) {
  struct Case {
    const char* name;
    void (*change)(engine::AnalyticsSettings&, const std::string& url);
    const char* said;
  };
  const Case cases[] = {
      {"a header value with CR LF",
       [](engine::AnalyticsSettings& s, const std::string&) {
         s.headers = {{"X-Key", "a\r\nInjected: yes"}};
       },
       "holds a line break"},
      {"a header without a name",
       [](engine::AnalyticsSettings& s, const std::string&) {
         s.headers = {{"", kSecret}};
       },
       "has no valid name"},
      {"a password with '#'",
       [](engine::AnalyticsSettings& s, const std::string& url) { s.endpoint = "http://user:s3#cr3t@" + url.substr(7); },
       "does not parse"},
      {"a retry of 1e-30 s", [](engine::AnalyticsSettings& s, const std::string&) { s.retryInitialSeconds = 1e-30; },
       "retryInitialSeconds must be from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory and world for each case, so that the outbox count of 1 belongs to this case
    // alone.
    testing_support::TempDir here;
    testing_support::TestWorld w;
    auto& own = w.AddSystem<engine::AnalyticsClient>(here.Path());
    engine::AnalyticsSettings s;
    s.endpoint = collector.Url();
    c.change(s, collector.Url());
    testing_support::LogCapture log;
    std::atomic<int> status{-1};
    own.CheckAndFixDependenciesAsync(s, [&](engine::AnalyticsDependencyStatus st) { status = static_cast<int>(st); });
    for (int i = 0; i < 1000 && status < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(status, 0);
    auto& app = *own.DefaultApp();
    EXPECT_FALSE(app.Uploading());
    Log(app, 0);
    w.Frame();
    w.Frame();
    engine::AnalyticsOutbox reader(here.Path() / engine::AnalyticsOutbox::kFileName, engine::AnalyticsOutbox::Mode::ReadOnly);
    EXPECT_EQ(reader.Count(), 1);
    EXPECT_TRUE(log.Contains("uploads are off for this run"));
    EXPECT_TRUE(log.Contains(c.said));
    // All four pieces are searched for in every case: the token, the two parts of the address with
    // a password, and the injected header.
    for (const char* secret : {"s3cr3t", "s3#", "user:", "Injected"}) EXPECT_FALSE(log.Contains(secret)) << secret;
  }
  EXPECT_TRUE(collector.Attempts().empty());
}

// Another program holding the outbox locked: at the start the client waits it out, during play
// the frame's events stay in memory; each is said once, and no event is lost.
TEST_F(AnalyticsUpload, AnOutboxLockedByAnotherProgramLosesNoEventsAndIsSaidOnce) {
  // Opened and closed once so that the file and its tables exist before the second connection
  // writes to counters.
  const auto file = dir.Path() / engine::AnalyticsOutbox::kFileName;
  { engine::AnalyticsOutbox made(file); }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once and keeps it until the transaction ends, so
  // no other connection can write meanwhile.
  const auto lock = [&] {
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO counters VALUES ('held', 1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
  };
  // Rolling back frees the lock and drops the inserted row, so the outbox is left as it was.
  const auto unlock = [&] { ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK); };
  testing_support::LogCapture log;
  lock();
  std::atomic<int> status{-1};
  // No endpoint is set, so nothing is uploaded and the count of 5 at the end is exact.
  engine::AnalyticsSettings s;
  client.CheckAndFixDependenciesAsync(s, [&](engine::AnalyticsDependencyStatus st) { status = static_cast<int>(st); });
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("is locked by another program"); }, 5));
  EXPECT_LT(status, 0);  // still waiting: the events stay with the service
  unlock();
  ASSERT_TRUE(FramesUntil([&] { return status >= 0; }, 5));
  ASSERT_EQ(status, 0);
  auto& app = *client.DefaultApp();

  lock();
  // Five frames in a row meet the lock, yet they may add only one message. The frame after unlock
  // writes all five events.
  for (std::int64_t i = 0; i < 5; ++i) {
    Log(app, i);
    world.Frame();
  }
  unlock();
  world.Frame();
  EXPECT_EQ(InOutbox(), 5);
  std::size_t said = 0;
  for (const auto& line : log.Lines()) said += line.find("locked by another program") != std::string::npos;
  EXPECT_EQ(said, 2u) << "once at the start, once in play";
  EXPECT_TRUE(log.Contains("the outbox is free again"));
  sqlite3_close(other);
}

// Reads one line from a pipe; false at its end.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c;
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

TEST_F(AnalyticsUpload, AProcessKilledMidUploadLosesNothingCommittedAndResendsAtMostTheBatchInFlight) {
  // Slow answers, so that a request is in flight most of the time.
  collector.SetDefault({200, "", 25});
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper's standard output becomes the pipe, and it closes the reading end, which belongs to
  // the test.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string helper = ANALYTICS_KILL_HELPER, data = dir.Path().string(), url = collector.Url();
  char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(data.c_str()), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The test must give up its own writing end, or the pipe would never report its end once the
  // helper is gone and ReadLine would block.
  close(out[1]);

  std::int64_t committed = -1;
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadLine(out[0], line)) {
    committed = std::stoll(line);
    // Waits until uploads are well under way and many events are committed, so that the kill falls
    // between the two.
    if (collector.Events().size() >= 12 && committed >= 60) break;
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  // SIGKILL cannot be caught, so the helper gets no chance to flush or tidy up. WIFSIGNALED below
  // confirms that it had not ended by itself.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(committed, 60);
  const std::size_t beforeRestart = collector.Events().size();

  // The next start sends what is left.
  collector.SetDefault({});
  engine::AnalyticsSettings s;
  // The new client opens the same directory and so takes over the helper's outbox.
  s.batchSize = 50;
  Start(s);
  ASSERT_TRUE(FramesUntil([&] { return InOutbox() == 0; }, 10));
  const auto events = collector.Events();
  EXPECT_EQ(collector.Problems(), std::vector<std::string>{});
  std::map<std::int64_t, int> times;
  for (auto& e : events) ++times[e.seq];
  // The map gives 0 for a number that never arrived, which fails the check. Events after the last
  // number read may exist too, but nothing is claimed about them.
  for (std::int64_t seq = 0; seq <= committed; ++seq) EXPECT_GE(times[seq], 1) << "event " << seq << " was lost";
  // Anything sent twice belongs to the one batch that was in flight at the kill.
  std::set<std::size_t> requestsOfTwice;
  for (std::size_t i = 0; i < beforeRestart; ++i)
    if (times[events[i].seq] > 1) requestsOfTwice.insert(events[i].request);
  for (auto& [seq, n] : times) EXPECT_LE(n, 2) << "event " << seq;
  EXPECT_LE(requestsOfTwice.size(), 1u);
  // First arrivals come in the order they were logged.
  std::vector<std::int64_t> firsts;
  std::set<std::int64_t> seen;
  // insert reports true for the first sight of a number, so repeats drop out: 0 1 2 1 2 3 becomes
  // 0 1 2 3.
  for (auto& e : events)
    if (seen.insert(e.seq).second) firsts.push_back(e.seq);
  EXPECT_TRUE(std::is_sorted(firsts.begin(), firsts.end()));
}

}  // namespace
