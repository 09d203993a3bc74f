// A stand-in for the game in the analytics crash test: logs three events every frame, and
// after each frame says on standard output which events that frame committed. The test
// kills it with SIGKILL while uploads run.
//
//   analytics_kill_helper DATA_DIR COLLECTOR_URL

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "engine/core/World.h"
#include "engine/platform/AnalyticsClient.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA_DIR COLLECTOR_URL\n", argv[0]);
    return 2;
  }
  // Never outlive the test, whatever becomes of it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 1;
  engine::World world;
  auto& client = world.AddSystem<engine::AnalyticsClient>(argv[1]);
  engine::AnalyticsSettings settings;
  settings.endpoint = argv[2];
  settings.batchSize = 4;
  settings.retryInitialSeconds = 0.02;
  settings.retryMaxSeconds = 0.1;
  client.CheckAndFixDependenciesAsync(settings, {});
  while (!client.DefaultApp()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine::AnalyticsApp& app = *client.DefaultApp();
  for (std::int64_t seq = 0;;) {
    for (int i = 0; i < 3; ++i) {
      const engine::AnalyticsParam p("seq", seq++);
      app.LogEvent("tick", {&p, 1});
    }
    world.Step(0.02);  // commits at the end of the frame
    // A reader that went away ends the run (SIGPIPE may be ignored).
    if (std::printf("%lld\n", static_cast<long long>(seq - 1)) < 0 || std::fflush(stdout) != 0) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}
