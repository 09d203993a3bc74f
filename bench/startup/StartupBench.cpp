// The game's start as a player meets it: `swayshot --headless --frames 1` as a whole process,
// from launch to exit, and the same for one frame in a window (SDL's offscreen driver, so no X
// server is needed). Each is launched several times; the first run of each kind makes the
// data directory and is not counted. Prints
//   BENCH startup wall_ms=... peak_rss_mb=... window_wall_ms=... window_peak_rss_mb=...
// with the median wall time and the median peak resident memory of the child (wait4's usage).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 7;

struct Run {
  double wallMs = 0, peakMb = 0;
  bool ok = false;
};

// One launch to exit, its output thrown away; the environment gets `extra` on top.
Run Launch(const std::vector<std::string>& args, const std::vector<std::string>& extra) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStore(extra);
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  pid_t pid = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Median wall time and peak memory of kRuns launches; false when one failed.
bool Measure(const std::vector<std::string>& args, const std::vector<std::string>& env, double& wallMs, double& peakMb) {
  std::vector<double> walls, peaks;
  for (int i = 0; i <= kRuns; ++i) {
    const Run r = Launch(args, env);
    if (!r.ok) {
      std::fprintf(stderr, "bench_startup: '%s' failed\n", args[0].c_str());
      return false;
    }
    if (i == 0) continue;
    walls.push_back(r.wallMs);
    peaks.push_back(r.peakMb);
  }
  wallMs = Median(walls);
  peakMb = Median(peaks);
  return true;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/swayshot-bench-startup-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return 1;
  const std::string data = dir;
  double wall = 0, peak = 0, windowWall = 0, windowPeak = 0;
  const bool headless = Measure({SWAYSHOT_BINARY, "--headless", "--frames", "1", "--data-dir", data + "/headless"}, {}, wall, peak);
  const bool windowed = Measure({SWAYSHOT_BINARY, "--frames", "1", "--data-dir", data + "/window"}, {"SDL_VIDEODRIVER=offscreen"},
                                windowWall, windowPeak);
  std::filesystem::remove_all(data);
  if (!headless || !windowed) return 1;
  std::printf("BENCH startup wall_ms=%.1f peak_rss_mb=%.1f window_wall_ms=%.1f window_peak_rss_mb=%.1f\n", wall, peak, windowWall,
              windowPeak);
  return 0;
}
