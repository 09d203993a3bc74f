// Opening the terms page: only web addresses, handed over as one argument with no shell in
// between, and a missing opener is a warning, not a crash.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "engine/platform/desktop/XdgUrlOpener.h"
#include "tests/support/TestWorld.h"

namespace {

// Checks which addresses count as web addresses and how they are handed to the program that opens
// them. IsWebAddress is tested alone with a table of good and bad addresses. The remaining tests
// start a small script in place of a browser, which writes its arguments to a file, so the tests
// can see exactly what it received or that it did not run. The opener runs as a separate process,
// so results are waited for.
TEST(UrlOpener, OnlyHttpAndHttpsAddressesWithAHostCount) {
  struct Case {
    const char* url;
    bool web;
  };
  // The scheme may be in capitals, and a user and port are accepted, but a port without a host is
  // not. A space or line break anywhere in the address rules it out.
  for (const Case& c :
       {Case{"https://example.com/terms", true}, Case{"http://example.com", true}, Case{"HTTPS://Example.com/a?b=c#d", true},
        Case{"https://user@host:8080/x", true}, Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
        Case{"https://", false}, Case{"https:///path", false}, Case{"https://:80/", false}, Case{"https://exa mple.com", false},
        Case{"https://example.com/\nrm", false}, Case{"-https://example.com", false}, Case{"", false}, Case{"example.com", false}})
    EXPECT_EQ(engine::IsWebAddress(c.url), c.web) << c.url;
}

class XdgUrlOpenerTest : public ::testing::Test {
 protected:
  // The process number in the name keeps test programs running at the same time out of each
  // other's directory.
  XdgUrlOpenerTest() : dir(std::filesystem::temp_directory_path() / ("swayshot_url_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    // A stand-in browser that writes each argument on a line of its own.
    std::ofstream(dir / "opener") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir / "args").string()
                                  << ".tmp\"\nmv \"" << (dir / "args").string() << ".tmp\" \"" << (dir / "args").string() << "\"\n";
    // The script needs the execute permission to be started as a program.
    std::filesystem::permissions(dir / "opener", std::filesystem::perms::owner_all);
  }
  ~XdgUrlOpenerTest() override { std::filesystem::remove_all(dir); }

  // Waits up to about three seconds. The script writes to a temporary name and renames it, so once
  // args exists it is complete. If it does not appear, the result is empty.
  std::string WaitForArgs() {
    for (int i = 0; i < 300 && !std::filesystem::exists(dir / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir / "args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir;
};

TEST_F(XdgUrlOpenerTest, TheAddressReachesTheOpenerAsOneLiteralArgument) {
  engine::XdgUrlOpener opener((dir / "opener").string());
  // Shell syntax in an address stays text: no shell ever sees it.
  const std::string url = "https://example.com/terms?a=1&b=$(touch${IFS}" + (dir / "pwned").string() + ");x`id`";
  ASSERT_TRUE(opener.OpenUrl(url));
  EXPECT_EQ(WaitForArgs(), url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  // The opener may still be running after its file appears, so Reap is asked until it reports 0.
  for (int i = 0; i < 300 && opener.Reap() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(opener.Reap(), 0u);
}

TEST_F(XdgUrlOpenerTest, OtherSchemesAreLoggedAndNeverStarted) {
  engine::XdgUrlOpener opener((dir / "opener").string());
  testing_support::LogCapture log;
  EXPECT_FALSE(opener.OpenUrl("file:///etc/passwd"));
  EXPECT_FALSE(opener.OpenUrl("javascript:alert(1)"));
  EXPECT_TRUE(log.Contains("only http and https addresses are opened"));
  // Gives an opener started by mistake time to write its file, so that the missing file means
  // something.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(std::filesystem::exists(dir / "args"));
}

TEST_F(XdgUrlOpenerTest, AMissingOpenerIsAWarning) {
  testing_support::LogCapture log;
  engine::XdgUrlOpener onPath("swayshot-no-such-opener");
  EXPECT_FALSE(onPath.OpenUrl("https://example.com"));
  // The first opener is a bare name, to be looked up on the path; this one is a full path to a
  // file that does not exist. Each must fail with one warning of its own.
  engine::XdgUrlOpener byPath((dir / "missing").string());
  EXPECT_FALSE(byPath.OpenUrl("https://example.com"));
  ASSERT_EQ(log.types.size(), 2u);
  EXPECT_EQ(log.types[0], engine::LogType::Warning);
  EXPECT_EQ(log.types[1], engine::LogType::Warning);
  EXPECT_TRUE(log.Contains("was not found"));
}

}  // namespace
