/*
 * Runs HttpClient against a live local server and against local files. Fetch is called directly
 * and returns its response to the caller, while Get works in the background and delivers through a
 * world frame. The fixture gives each of its tests a new server with the same routes; the local
 * file tests do without it. Failures are told apart by result: an HTTP error status is a
 * ProtocolError, while a time-out, an endless redirect or an oversized body is a ConnectionError.
 */
#include "engine/platform/HttpClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/engine/platform/HttpTestServer.h"
#include "tests/support/TestWorld.h"

using engine::HttpClient;
using engine::HttpOptions;
using engine::HttpResponse;
using testing_support::HttpTestServer;

namespace {

// Short limits, so that a broken transfer fails the test in seconds instead of stalling the run.
HttpOptions Quick() {
  HttpOptions o;
  o.timeout = std::chrono::milliseconds(3000);
  o.connectTimeout = std::chrono::milliseconds(2000);
  return o;
}

std::string TempFile(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / ("swayshot_http_" + std::to_string(::getpid()) + "_" + name);
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // path is returned. The caller removes the file.
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

class HttpClientTest : public testing::Test {
 protected:
  HttpClientTest() {
    http.server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("key,English\nhello,Hello\n", "text/csv");
    });
    http.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such sheet", "text/plain");
    });
    http.server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    // Redirects to itself, so the fetch can end only by the client giving up.
    http.server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    http.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // The timing tests allow 1400 ms, just under this sleep, so passing them means the client
      // did not wait for the answer.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      res.set_content("late", "text/plain");
    });
    http.server.Get("/big",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(4096, 'x'), "text/plain"); });
  }
  HttpTestServer http;
};

TEST_F(HttpClientTest, FetchesFollowsRedirectsAndReportsErrors) {
  auto ok = HttpClient::Fetch(http.Url("/text"), Quick());
  EXPECT_TRUE(ok.Succeeded()) << ok.error;
  EXPECT_EQ(ok.statusCode, 200);
  EXPECT_EQ(ok.body, "key,English\nhello,Hello\n");

  auto moved = HttpClient::Fetch(http.Url("/moved"), Quick());
  EXPECT_TRUE(moved.Succeeded()) << moved.error;
  EXPECT_EQ(moved.body, ok.body);

  auto missing = HttpClient::Fetch(http.Url("/missing"), Quick());
  // The server did answer, so the status code is kept beside the error result.
  EXPECT_EQ(missing.result, HttpResponse::Result::ProtocolError);
  EXPECT_EQ(missing.statusCode, 404);

  auto loop = HttpClient::Fetch(http.Url("/loop"), Quick());
  EXPECT_EQ(loop.result, HttpResponse::Result::ConnectionError);
  EXPECT_FALSE(loop.error.empty());

  HttpOptions small = Quick();
  // The route sends 4096 bytes, over this limit of 1000. The whole response is refused, and no
  // truncated body is handed back.
  small.maxBodyBytes = 1000;
  auto big = HttpClient::Fetch(http.Url("/big"), small);
  EXPECT_EQ(big.result, HttpResponse::Result::ConnectionError);
  EXPECT_TRUE(big.body.empty());
}

TEST_F(HttpClientTest, TimesOut) {
  HttpOptions o = Quick();
  o.timeout = std::chrono::milliseconds(200);
  const auto start = std::chrono::steady_clock::now();
  auto r = HttpClient::Fetch(http.Url("/slow"), o);
  EXPECT_EQ(r.result, HttpResponse::Result::ConnectionError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400)) << "the time-out did not apply";
}

TEST_F(HttpClientTest, RefusesRedirectsToLocalFilesAndOtherProtocols) {
  const std::string secret = TempFile("secret.txt", "secret");
  // The target exists and is readable, so a failure here comes from the redirect and not from a
  // missing file. The handler holds the path by reference, which works because the fetch ends
  // before this scope does.
  http.server.Get("/to-file", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("file://" + secret); });
  auto r = HttpClient::Fetch(http.Url("/to-file"), Quick());
  EXPECT_FALSE(r.Succeeded());
  EXPECT_EQ(r.body.find("secret"), std::string::npos);
  // The port belongs to the running server, so a refused connection cannot be what makes this
  // fail.
  EXPECT_FALSE(HttpClient::Fetch("gopher://127.0.0.1:" + std::to_string(http.Port()) + "/", Quick()).Succeeded());
  std::remove(secret.c_str());
}

TEST(HttpClientLocal, ReadsFileUrlsAndPlainPaths) {
  const std::string path = TempFile("sheet.csv", "a,b\n");
  auto viaUrl = HttpClient::Fetch("file://" + path);
  EXPECT_TRUE(viaUrl.Succeeded()) << viaUrl.error;
  EXPECT_EQ(viaUrl.body, "a,b\n");
  auto viaPath = HttpClient::Fetch(path);
  EXPECT_TRUE(viaPath.Succeeded()) << viaPath.error;
  EXPECT_EQ(viaPath.body, "a,b\n");
  std::remove(path.c_str());
  // The same path that was just read now fails, as a path and as a URL, because the file is gone.
  EXPECT_EQ(HttpClient::Fetch(path).result, HttpResponse::Result::ConnectionError);
  EXPECT_FALSE(HttpClient::Fetch("file://" + path).Succeeded());
  EXPECT_FALSE(HttpClient::Fetch(std::filesystem::temp_directory_path().string()).Succeeded()) << "a folder is no file";
}

// A FIFO or a device as a local sheet is refused at once, as a path or a file:// address,
// rather than waited on for ever.
TEST(HttpClientLocal, ReadsOnlyRegularFiles) {
  const std::string fifo = std::filesystem::temp_directory_path() / ("swayshot-fifo-" + std::to_string(getpid()));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string url;
    const char* error;
  } cases[] = {
      {fifo, "is a FIFO, not a regular file"},
      {"file://" + fifo, "is a FIFO, not a regular file"},
      {"/dev/zero", "is a character device, not a regular file"},
      {"file://localhost/dev/zero", "is a character device, not a regular file"},
  };
  for (auto& c : cases) {
    // Atomic because this thread polls it while the fetch runs. The response itself is read only
    // after the join.
    std::atomic<bool> done{false};
    HttpResponse r;
    // Opening a FIFO for reading blocks until a writer appears, so the fetch gets its own thread
    // and the test can notice a hang.
    std::thread t([&] {
      r = HttpClient::Fetch(c.url, Quick());
      done = true;
    });
    // Allows 200 times 10 ms, two seconds, for the refusal.
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
      // Unblock a hung open so the test ends, then fail.
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      // A non-blocking open for writing succeeds only if a reader has the FIFO open. Closing it
      // again gives that reader end of file.
      if (fd >= 0) close(fd);
    }
    t.join();
    EXPECT_FALSE(r.Succeeded()) << c.url;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.url << ": " << r.error;
  }
  std::remove(fifo.c_str());
}

TEST_F(HttpClientTest, CompletesOnTheMainLoop) {
  testing_support::TestWorld world;
  HttpClient client(world, Quick());
  std::optional<HttpResponse> got;
  std::thread::id ranOn;
  client.Get(http.Url("/text"), [&](const HttpResponse& r) {
    got = r;
    ranOn = std::this_thread::get_id();
  });
  // The transfer finishes on its own thread; only a frame hands the result over.
  for (int i = 0; i < 300 && client.InFlight() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The count falls to zero when the transfer ends, before the callback has run, so the response
  // is still absent here.
  ASSERT_EQ(client.InFlight(), 0u);
  EXPECT_FALSE(got.has_value());
  world.Frame();
  ASSERT_TRUE(got.has_value());
  // The callback ran on the thread that called Frame, so it may use the world's state without
  // locking.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(got->Succeeded());
  EXPECT_EQ(got->url, http.Url("/text"));
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsAndDropsCompletions) {
  testing_support::TestWorld world;
  bool called = false;
  const auto start = std::chrono::steady_clock::now();
  {
    HttpClient client(world, Quick());
    client.Get(http.Url("/slow"), [&](const HttpResponse&) { called = true; });
    // Gives the transfer time to start, so that the destructor has a request under way to cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400)) << "the transfer was not cancelled";
  // A completion left in the queue would run in one of these frames. The flag is declared outside
  // the inner block so that such a late call could still be seen.
  world.Frames(2);
  EXPECT_FALSE(called);
}

}  // namespace
