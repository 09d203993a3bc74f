// PNG files: a failed write is reported and never harms what was there.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/render/Png.h"

namespace {

namespace fs = std::filesystem;

// Makes the same picture on each call, as the seed is fixed. Noise hardly compresses, so the PNG
// stays about as large as its pixels: 256 x 256 x 4 = 262144 bytes.
engine::PixelImage Noise(int size) {
  engine::PixelImage img{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  std::uint32_t x = 12345;
  // The multiplication wraps at 32 bits by design, and the top byte is used because the low bits
  // of such a generator repeat quickly.
  for (auto& b : img.rgba) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return img;
}

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PngTest : public ::testing::Test {
 protected:
  PngTest() {
    char tmpl[] = "/tmp/swayshot-png-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~PngTest() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(PngTest, WritesAndReadsBack) {
  const auto img = Noise(16);
  std::string error;
  ASSERT_TRUE(engine::WritePng((dir / "a.png").string(), img, error)) << error;
  engine::PixelImage back;
  ASSERT_TRUE(engine::ReadPng((dir / "a.png").string(), back, error)) << error;
  EXPECT_EQ(back.rgba, img.rgba);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(PngTest, RefusesWhatItCannotWriteWithTheReason) {
  const auto img = Noise(8);
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {"", "no file name"},
      {"/dev/full", "not a regular file"},
      {(dir / "no/such/folder/a.png").string(), "No such file or directory"},
      {dir.string(), "not a regular file"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::WritePng(c.path, img, error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
}

// A disk that fills up halfway (here a file size limit) fails the write and keeps the old image.
TEST_F(PngTest, AWriteThatRunsOutOfSpaceKeepsTheOldFile) {
  const fs::path target = dir / "shot.png";
  { std::ofstream(target, std::ios::binary) << "old image"; }
  // The size limit is set in a child process, so it cannot affect the tests that follow.
  const pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    // By default this signal kills the process when a write passes the limit; ignored, the write
    // fails with an error that WritePng can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = engine::WritePng(target.string(), Noise(256), error);
    // Exits with 0 only if the write failed and gave the expected reason; the parent reads the
    // verdict from the exit status.
    _exit(!ok && error.find("cannot write") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(kid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Contents(target), "old image");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
}

}  // namespace
