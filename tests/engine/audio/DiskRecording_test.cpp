// End to end through SDL's audio device: the disk driver writes what the device played, in
// real time, and sox measures the file: silence before the shot, the shot where it was played.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs sox with these arguments (no shell) and returns what it printed.
std::string Sox(std::vector<std::string> args, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  args.insert(args.begin(), "sox");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "sox", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "sox did not start";
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(log);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The RMS amplitude sox measures in [from, from + length) seconds of the raw recording.
double RmsBySox(const fs::path& raw, double from, double length) {
  const std::string out = Sox(
      {"-t", "raw", "-e", "floating-point", "-b", "32", "-c", "2", "-r", std::to_string(engine::Audio::kRate), raw.string(), "-n",
       "trim", std::to_string(from), std::to_string(length), "stat"},
      raw.string() + ".sox.txt");
  std::smatch m;
  const std::regex rms(R"(RMS\s+amplitude:\s+([0-9.eE+-]+))");
  if (!std::regex_search(out, m, rms)) {
    ADD_FAILURE() << "sox said: " << out;
    return -1;
  }
  return std::stod(m[1]);
}

class DiskDriver {
 public:
  explicit DiskDriver(const fs::path& file) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }
  ~DiskDriver() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

TEST(DiskRecording, TheShotIsInTheDevicesOutputWhereItWasPlayed) {
  const fs::path dir = fs::path(SWAYSHOT_BINARY_DIR) / "scratch" / "audio" / "disk";
  fs::create_directories(dir);
  const fs::path raw = dir / "output.raw";
  fs::remove(raw);
  double at = 0;
  {
    DiskDriver disk(raw);
    engine::Audio audio(engine::Audio::Output::Device);
    ASSERT_EQ(audio.DriverName(), "disk");
    ASSERT_TRUE(audio.Load("shot", fs::path(SWAYSHOT_SOURCE_DIR) / "assets" / "sounds" / "shot_pistol.wav"));
    audio.SetRecording(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    audio.Play("shot");
    at = audio.Records().at(0).at;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  ASSERT_GT(at, 0.1);  // the device had been playing silence for a while
  ASSERT_GT(fs::file_size(raw), std::uintmax_t((at + 0.45) * engine::Audio::kRate * 8));

  // Where the file first leaves silence, found sample by sample.
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> samples(fs::file_size(raw) / sizeof(float));
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
  std::size_t onset = 0;
  while (onset < samples.size() && std::abs(samples[onset]) < 0.01f) ++onset;
  // The sound starts with the next chunk the device takes, so at most one chunk (1024 frames)
  // after the moment it was played, however the device's thread was scheduled.
  const double onsetAt = double(onset / 2) / engine::Audio::kRate;
  EXPECT_GE(onsetAt, at - 0.002);
  EXPECT_LE(onsetAt, at + 1024.0 / engine::Audio::kRate + 0.002);

  EXPECT_LT(RmsBySox(raw, at - 0.1, 0.1), 1e-4);   // silence before
  EXPECT_GT(RmsBySox(raw, at, 0.1), 0.05);         // the shot
  EXPECT_LT(RmsBySox(raw, at + 0.45, 0.1), 1e-3);  // and its end
}

}  // namespace
