#include "engine/platform/AnalyticsOutbox.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/platform/AnalyticsUploadRules.h"
#include "engine/platform/AnalyticsUploader.h"
#include "engine/platform/OtlpJson.h"
#include "tests/support/TempDir.h"

namespace {

using engine::AnalyticsOutbox;
using engine::AnalyticsParam;
using nlohmann::json;

std::vector<std::string> Names(const std::vector<engine::OutboxRecord>& records) {
  std::vector<std::string> out;
  for (auto& r : records) out.push_back(r.name);
  return out;
}

TEST(AnalyticsOutbox, KeepsEventsInOrderAcrossReopeningAndDeletesOnlyWhatWasSent) {
  testing_support::TempDir dir;
  // The "data" directory is not made here, so opening the box has to cope with a missing parent.
  const auto file = dir.Path() / "data" / AnalyticsOutbox::kFileName;
  {
    // The scope closes this box before the next one opens the file, so what is read below came
    // from disk.
    AnalyticsOutbox box(file);
    box.Add(1, "s1", "a", "[]");
    box.Add(2, "s1", "b", "[]");
    box.SetProperty("tier", "bronze");
    EXPECT_EQ(box.Count(), 0);  // nothing is written before the commit
    // The argument is the cap on stored events and the result is the number written: two, as the
    // property is not counted.
    EXPECT_EQ(box.Commit(100), 2u);
    EXPECT_EQ(box.Queued(), 0u);
    box.Add(3, "s1", "c", "[]");
    // A later value replaces the earlier one, so one pair with "gold" is left after reopening.
    box.SetProperty("tier", "gold");
    box.Commit(100);
  }
  AnalyticsOutbox box(file);
  const auto all = box.Oldest(10);
  EXPECT_EQ(Names(all), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(all[2].timeUnixNano, 3);
  EXPECT_EQ(box.Properties(), (std::vector<std::pair<std::string, std::string>>{{"tier", "gold"}}));
  EXPECT_EQ(Names(box.Oldest(2)), (std::vector<std::string>{"a", "b"}));
  // The id is inclusive: deleting through b's id takes a and b and leaves c. Sent events removed
  // this way do not count as dropped.
  box.DeleteThrough(all[1].id);
  EXPECT_EQ(Names(box.Oldest(10)), (std::vector<std::string>{"c"}));
  EXPECT_EQ(box.Dropped(), 0);
}

TEST(AnalyticsOutbox, PastItsCapDropsTheOldestAndCountsThem) {
  testing_support::TempDir dir;
  AnalyticsOutbox box(dir.Path() / AnalyticsOutbox::kFileName);
  for (int i = 0; i < 4; ++i) box.Add(i, "s", "e" + std::to_string(i), "[]");
  // Four events against a cap of 3, so e0 goes.
  box.Commit(3);
  EXPECT_EQ(box.LastCommitDropped(), 1);
  for (int i = 4; i < 6; ++i) box.Add(i, "s", "e" + std::to_string(i), "[]");
  // Three stored plus two new make five, so e1 and e2 go as well. Dropped() adds up over the
  // commits, 1 + 2 = 3.
  box.Commit(3);
  EXPECT_EQ(Names(box.Oldest(10)), (std::vector<std::string>{"e3", "e4", "e5"}));
  EXPECT_EQ(box.Count(), 3);
  EXPECT_EQ(box.Dropped(), 3);
  // A sent batch in the middle of the run leaves the count exact.
  box.DeleteThrough(box.Oldest(1)[0].id);
  // Two stored plus e6 just fill the cap. A count that had missed the delete would see four and
  // drop e4.
  box.Add(6, "s", "e6", "[]");
  box.Commit(3);
  EXPECT_EQ(box.LastCommitDropped(), 0);
  EXPECT_EQ(Names(box.Oldest(10)), (std::vector<std::string>{"e4", "e5", "e6"}));
}

TEST(AnalyticsOutbox, RefusesFilesThatAreNotOutboxesAndWritesInReadOnlyMode) {
  testing_support::TempDir dir;
  // Read-only mode does not create a missing file; it throws.
  EXPECT_THROW(AnalyticsOutbox(dir.Path() / "missing.sqlite3", AnalyticsOutbox::Mode::ReadOnly), engine::AnalyticsOutboxError);
  const auto text = dir.Path() / "notes.sqlite3";
  // The temporary stream closes at the end of this statement, so the words are on disk before the
  // box opens them.
  std::ofstream(text) << "not a database, just some words that are long enough to look like a header";
  // Braces are needed: with parentheses the statement would declare a variable named `text`
  // instead of opening the file.
  EXPECT_THROW(AnalyticsOutbox{text}, engine::AnalyticsOutboxError);
  const auto file = dir.Path() / AnalyticsOutbox::kFileName;
  { AnalyticsOutbox create(file); }
  AnalyticsOutbox reader(file, AnalyticsOutbox::Mode::ReadOnly);
  // Add only queues in memory and so works even here; the refusal comes with Commit, which leaves
  // the queue as it was.
  reader.Add(1, "s", "e", "[]");
  EXPECT_THROW(reader.Commit(10), engine::AnalyticsOutboxError);
  EXPECT_EQ(reader.Queued(), 1u);  // kept for another try
}

TEST(OtlpJson, WritesEveryValueKindAsValidJsonEvenFromBadText) {
  const std::vector<AnalyticsParam> params{
      {"quote", std::string("say \"hi\"\n\ttab\\ \x01")},
      {"bad utf8", std::string("ok \xC3\xA9 \xFF\xFE half \xE2\x82")},
      {"big", std::int64_t{std::numeric_limits<std::int64_t>::min()}},
      {"d", 0.1},
      {"nan", std::numeric_limits<double>::quiet_NaN()},
      {"inf", -std::numeric_limits<double>::infinity()},
  };
  // The parser rejects raw control characters and invalid UTF-8, so getting past this line already
  // shows that the text was escaped and repaired.
  const json a = json::parse(engine::otlp::Attributes(params));
  ASSERT_EQ(a.size(), params.size());
  EXPECT_EQ(a[0]["key"], "quote");
  EXPECT_EQ(a[0]["value"]["stringValue"], "say \"hi\"\n\ttab\\ \x01");
  // Each undecodable byte becomes one U+FFFD: two for FF FE and two for the cut-off E2 82. The
  // valid C3 A9 passes unchanged.
  EXPECT_EQ(a[1]["value"]["stringValue"], "ok \xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD half \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(a[2]["value"]["intValue"], "-9223372036854775808");  // 64-bit integers travel as strings
  EXPECT_EQ(a[3]["value"]["doubleValue"], 0.1);
  EXPECT_EQ(a[4]["value"]["doubleValue"], "NaN");
  EXPECT_EQ(a[5]["value"]["doubleValue"], "-Infinity");
  // No parameters give an empty list, not empty text, which would not parse.
  EXPECT_EQ(json::parse(engine::otlp::Attributes({})), json::array());
}

TEST(OtlpJson, PutsEachSessionUnderItsOwnResourceWithTheUserProperties) {
  // One record of session "old" and two of "new" must give two resource groups, the second with
  // two log records.
  std::vector<engine::OutboxRecord> records{
      {1, 100, "old", "a", "[]"},
      {2, 200, "new", "b", engine::otlp::Attributes(std::vector<AnalyticsParam>{{"n", std::int64_t{4}}})},
      {3, 300, "new", "c", "[]"},
  };
  engine::AnalyticsSettings settings;
  const json body = json::parse(engine::otlp::LogsRequest(records, {{"tier", "gold"}}, settings));
  ASSERT_EQ(body["resourceLogs"].size(), 2u);
  const json& second = body["resourceLogs"][1];
  const json& attrs = second["resource"]["attributes"];
  // Returns a marker for a missing key, so the comparison fails with a readable value.
  auto find = [&](const std::string& key) {
    for (auto& a : attrs)
      if (a["key"] == key) return a["value"]["stringValue"].get<std::string>();
    return std::string("<none>");
  };
  EXPECT_EQ(find("session.id"), "new");
  EXPECT_EQ(find("user.tier"), "gold");
  EXPECT_EQ(find("service.name"), "swayshot");
  const json& logs = second["scopeLogs"][0]["logRecords"];
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0]["timeUnixNano"], "200");
  EXPECT_EQ(logs[0]["severityNumber"], 9);
  EXPECT_EQ(logs[0]["body"]["stringValue"], "b");
  // event.name is put before the record's own attributes. That moves "n" to index 1, and a record
  // stored with "[]" still has one attribute.
  EXPECT_EQ(logs[0]["attributes"][0]["key"], "event.name");
  EXPECT_EQ(logs[0]["attributes"][1]["value"]["intValue"], "4");
  EXPECT_EQ(logs[1]["attributes"].size(), 1u);
}

TEST(AnalyticsSettings, ReadsHeaderListsAndTheEnvironmentAndShowsAddressesWithoutSecrets) {
  EXPECT_EQ(engine::ParseHeaderList(" Authorization = Bearer a=b , X-Tenant=t1,"),
            (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer a=b"}, {"X-Tenant", "t1"}}));
  for (const char* bad : {"s3cr3t", "=s3cr3t", "Bad Name=s3cr3t"}) {
    try {
      engine::ParseHeaderList(bad);
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << "the entry is never quoted";
    }
  }
  engine::AnalyticsSettings s;
  s.endpoint = "http://asset:4318";
  setenv(engine::AnalyticsSettings::kEndpointVariable, "https://env.example/otlp/", 1);
  setenv(engine::AnalyticsSettings::kHeadersVariable, "api-key=secret", 1);
  const auto e = s.WithEnvironment();
  unsetenv(engine::AnalyticsSettings::kEndpointVariable);
  unsetenv(engine::AnalyticsSettings::kHeadersVariable);
  EXPECT_EQ(e.LogsUrl(), "https://env.example/otlp/v1/logs");
  EXPECT_EQ(e.headers, (std::vector<std::pair<std::string, std::string>>{{"api-key", "secret"}}));
  EXPECT_EQ(s.WithEnvironment().LogsUrl(), "http://asset:4318/v1/logs");

  struct Case {
    std::string endpoint;
    bool ok;
  };
  for (const Case& c : {Case{"", true}, Case{"http://h/v1/logs", true}, Case{"ftp://h", false}, Case{"h:4318", false},
                        Case{"http://h /x", false}}) {
    engine::AnalyticsSettings t;
    t.endpoint = c.endpoint;
    EXPECT_EQ(t.Problem().empty(), c.ok) << c.endpoint;
  }
  engine::AnalyticsSettings crlf;
  crlf.headers = {{"X-Key", "a\r\nInjected: yes"}};
  EXPECT_FALSE(crlf.Problem().empty());
  EXPECT_EQ(crlf.Problem().find("Injected"), std::string::npos);

  EXPECT_EQ(engine::RedactUrl("https://user:pw@host:1/v1/logs?key=k#f"), "https://host:1/v1/logs");
  EXPECT_EQ(engine::RedactUrl("http://host/v1/logs"), "http://host/v1/logs");
  // A password holding '#' or '?' cuts the address short for a naive reader, which then shows
  // the user name and the start of the password: it does not parse, and nothing of it is shown.
  for (const char* secret : {"http://user:s3#cret@host:4318", "http://user:s3?cret@host:4318/v1/logs"}) {
    engine::AnalyticsSettings t;
    t.endpoint = secret;
    const std::string problem = t.Problem();
    EXPECT_NE(problem.find("does not parse"), std::string::npos) << problem;
    for (const std::string& shown : {problem, engine::RedactUrl(secret)})
      for (const char* part : {"user", "s3"}) EXPECT_EQ(shown.find(part), std::string::npos) << shown;
  }
}

// Every number has a range; a value outside names the setting and the range. Recording
// settings keep events out of the outbox, upload settings only turn uploading off.
TEST(AnalyticsSettings, EveryNumberHasARangeAndOnlyTheOutboxCapStopsRecording) {
  using S = engine::AnalyticsSettings;
  struct Case {
    void (*change)(S&);
    const char* problem;
    bool recording;
  };
  static const double gNan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {[](S& s) { s.retryInitialSeconds = 1e30; }, "retryInitialSeconds must be from 0.05 to 86400, got 1e+30", false},
      {[](S& s) { s.retryInitialSeconds = 1e-30; }, "retryInitialSeconds must be from 0.05 to 86400, got 1e-30", false},
      {[](S& s) { s.retryInitialSeconds = gNan; }, "retryInitialSeconds must be from", false},
      {[](S& s) { s.retryMaxSeconds = 1e30; }, "retryMaxSeconds must be from retryInitialSeconds (1) to 86400", false},
      {[](S& s) { s.retryMaxSeconds = 0.5; }, "retryMaxSeconds must be from retryInitialSeconds (1)", false},
      {[](S& s) { s.requestTimeoutSeconds = 3e38; }, "requestTimeoutSeconds must be from 1 to 600, got 3e+38", false},
      {[](S& s) { s.batchSize = 0; }, "batchSize must be from 1 to 10000, got 0", false},
      {[](S& s) { s.maxOutboxRecords = 0; }, "maxOutboxRecords must be from 1 to 1000000, got 0", true},
  };
  EXPECT_EQ(S{}.Problem(), "");
  for (const Case& c : cases) {
    S s;
    c.change(s);
    SCOPED_TRACE(c.problem);
    EXPECT_NE(s.Problem().find(c.problem), std::string::npos) << s.Problem();
    EXPECT_EQ(s.RecordingProblem().empty(), !c.recording);
    EXPECT_EQ(s.UploadProblem().empty(), c.recording);
  }
}

TEST(AnalyticsUploader, BacksOffExponentiallyWithJitterAndReadsRetryAfter) {
  engine::AnalyticsSettings s;
  s.retryInitialSeconds = 1;
  s.retryMaxSeconds = 30;
  struct Case {
    std::uint32_t failures;
    double jitter, expected;
  };
  for (const Case& c :
       {Case{1, 1, 1}, Case{2, 1, 2}, Case{3, 0.5, 2}, Case{5, 1, 16}, Case{6, 1, 30}, Case{400, 1, 30}, Case{2, 0, 1}}) {
    EXPECT_DOUBLE_EQ(engine::AnalyticsUploader::BackOff(s, c.failures, c.jitter), c.expected) << c.failures;
  }
  const auto now = std::chrono::system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37 GMT
  EXPECT_EQ(engine::AnalyticsUploader::RetryAfterSeconds("7", now), 7);
  EXPECT_EQ(engine::AnalyticsUploader::RetryAfterSeconds("99999999999", now), 3600);
  EXPECT_EQ(engine::AnalyticsUploader::RetryAfterSeconds("Sun, 06 Nov 1994 08:50:07 GMT", now), 30);
  EXPECT_EQ(engine::AnalyticsUploader::RetryAfterSeconds("Sun, 06 Nov 1994 08:00:00 GMT", now), 0);
  EXPECT_LT(engine::AnalyticsUploader::RetryAfterSeconds("", now), 0);
  EXPECT_LT(engine::AnalyticsUploader::RetryAfterSeconds("soon", now), 0);

  // Settings nobody checked still never make the uploader flood a collector or sleep for ever.
  engine::AnalyticsSettings tiny, huge;
  tiny.retryInitialSeconds = tiny.retryMaxSeconds = 1e-30;
  huge.retryInitialSeconds = huge.retryMaxSeconds = 1e30;
  for (std::uint32_t failures : {1u, 2u, 60u}) {
    EXPECT_EQ(engine::AnalyticsUploader::BackOff(tiny, failures, 0.5), engine::AnalyticsSettings::kMinRetrySeconds);
    EXPECT_LE(engine::AnalyticsUploader::BackOff(huge, failures, 1), engine::AnalyticsSettings::kMaxRetrySeconds);
  }
}

// The clamps both backends (the desktop's thread, the web's frames) take their waits and
// request time-outs from, whatever the settings or the collector say.
TEST(AnalyticsUploader, EveryBackendsWaitAndTimeOutStayWithinTheirRanges) {
  using engine::AnalyticsSettings;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    double given, wait, timeout;
  };
  for (const Case& c :
       {Case{nan, AnalyticsSettings::kMinRetrySeconds, AnalyticsSettings::kMinRequestTimeoutSeconds},
        Case{-5, AnalyticsSettings::kMinRetrySeconds, AnalyticsSettings::kMinRequestTimeoutSeconds},
        Case{0, AnalyticsSettings::kMinRetrySeconds, AnalyticsSettings::kMinRequestTimeoutSeconds}, Case{30, 30, 30},
        Case{inf, AnalyticsSettings::kMaxRetrySeconds, AnalyticsSettings::kMaxRequestTimeoutSeconds}}) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(engine::upload::ClampWait(c.given), c.wait);
    AnalyticsSettings s;
    s.requestTimeoutSeconds = c.given;
    EXPECT_EQ(engine::upload::RequestTimeoutSeconds(s), c.timeout);
  }

  // A Retry-After of 0 with a first back-off nobody checked still waits the floor; a huge one
  // is held to the ceiling.
  for (const double initial : {0.0, 1e30}) {
    AnalyticsSettings s;
    s.retryInitialSeconds = initial;
    engine::upload::Answer a;
    a.status = 503;
    a.retryAfter = "0";
    std::uint32_t failures = 0;
    engine::AnalyticsUploadStatus status;
    double wait = -1;
    ASSERT_EQ(engine::upload::TakeAnswer(a, 1, s, failures, 1, status, wait), engine::upload::Next::Wait);
    EXPECT_EQ(wait, initial == 0 ? AnalyticsSettings::kMinRetrySeconds : AnalyticsSettings::kMaxRetrySeconds);
    EXPECT_EQ(status.retryInSeconds, wait);
  }
}

// Ids that no game would write (the largest, a negative one) neither fill the cap nor hide a
// record: records are counted, and the first page starts at the first record.
TEST(AnalyticsOutbox, CountsRecordsNotIdSpansAndReadsEveryIdThereIs) {
  testing_support::TempDir dir;
  const auto file = dir.Path() / AnalyticsOutbox::kFileName;
  {
    AnalyticsOutbox box(file);
    box.Add(0, "s", "made", "[]");
    box.Commit(10);
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO records VALUES (9223372036854775807, 1, 's', 'largest', '[]');"
                           "INSERT INTO records VALUES (-5, 2, 's', 'negative', '[]');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  AnalyticsOutbox box(file);
  box.Add(3, "s", "new", "[]");
  box.Commit(10);
  EXPECT_EQ(box.LastCommitDropped(), 0);
  EXPECT_EQ(box.Count(), 4);
  EXPECT_EQ(box.Dropped(), 0);
  auto names = Names(box.Oldest(10));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"largest", "made", "negative", "new"}));
  EXPECT_EQ(box.Oldest(1)[0].name, "negative");
  // Past the cap it drops exactly the surplus, oldest id first, and counts it as a whole number.
  box.Add(4, "s", "newer", "[]");
  box.Commit(3);
  EXPECT_EQ(box.LastCommitDropped(), 2);
  EXPECT_EQ(box.Count(), 3);
  EXPECT_EQ(box.Dropped(), 2);
}

}  // namespace
