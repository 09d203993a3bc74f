// The analytics client's cost on the main loop and its upload throughput.
//   BENCH analytics ns_per_event=... events_per_s=... ...
// ns_per_event: logging one event with three parameters, plus its share of the end-of-frame
// commit, at 10 events a frame (a busy frame; most frames log none), minus an empty frame
// measured in the same run. ns_per_event_single is the same at one event a frame, where the
// commit is paid by that one event. events_per_s: a filled outbox sent to a collector on
// 127.0.0.1 that accepts every batch, in batches of 200.

#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/World.h"
#include "engine/platform/AnalyticsClient.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path TempDir() {
  std::string pattern = (fs::temp_directory_path() / "swayshot-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

engine::AnalyticsApp& Ready(engine::AnalyticsClient& client, engine::AnalyticsSettings settings) {
  client.CheckAndFixDependenciesAsync(std::move(settings), {});
  while (!client.DefaultApp()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return *client.DefaultApp();
}

void LogOne(engine::AnalyticsApp& app, std::int64_t i) {
  const engine::AnalyticsParam params[] = {{"level_name", std::string("level_12")}, {"time_played", i}, {"accuracy", 0.75}};
  app.LogEvent("time_level_won", params);
}

// Seconds per frame over `frames` frames with `perFrame` events each (best of 5 runs).
double FrameSeconds(engine::World& world, engine::AnalyticsApp* app, int perFrame, int frames) {
  double best = 1e30;
  std::int64_t n = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
      if (app)
        for (int e = 0; e < perFrame; ++e) LogOne(*app, n++);
      world.Step(0.02);
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / frames);
  }
  return best;
}

}  // namespace

int main() {
  const fs::path dir = TempDir();
  double nsPerEvent = 0, nsSingle = 0, emptyFrameNs = 0, eventsPerSecond = 0;
  {
    engine::World empty;
    emptyFrameNs = FrameSeconds(empty, nullptr, 0, 2000) * 1e9;
    engine::World world;
    auto& client = world.AddSystem<engine::AnalyticsClient>(dir / "main-loop");
    engine::AnalyticsSettings roomy;  // the cap stays out of the way: an uploader keeps the outbox short
    roomy.maxOutboxRecords = 1'000'000;
    auto& app = Ready(client, roomy);
    nsPerEvent = (FrameSeconds(world, &app, 10, 2000) * 1e9 - emptyFrameNs) / 10;
    nsSingle = FrameSeconds(world, &app, 1, 2000) * 1e9 - emptyFrameNs;
  }
  {
    httplib::Server collector;
    std::atomic<std::size_t> requests{0};
    collector.Post("/v1/logs", [&](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content(R"({"partialSuccess":{}})", "application/json");
    });
    const int port = collector.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { collector.listen_after_bind(); });
    while (!collector.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    constexpr int kEvents = 20000;
    const fs::path upload = dir / "upload";
    {
      engine::AnalyticsOutbox fill(upload / engine::AnalyticsOutbox::kFileName);
      for (int i = 0; i < kEvents; ++i)
        fill.Add(i, "bench", "time_level_won",
                 R"([{"key":"level_name","value":{"stringValue":"level_12"}},{"key":"time_played","value":{"intValue":")" +
                     std::to_string(i) + R"("}},{"key":"accuracy","value":{"doubleValue":0.75}}])");
      fill.Commit(100000);
    }
    engine::World world;
    auto& client = world.AddSystem<engine::AnalyticsClient>(upload);
    engine::AnalyticsSettings settings;
    settings.endpoint = "http://127.0.0.1:" + std::to_string(port);
    const auto start = Clock::now();
    auto& app = Ready(client, settings);
    while (app.UploadStatus().sentRecords < static_cast<std::uint64_t>(kEvents))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    eventsPerSecond = kEvents / std::chrono::duration<double>(Clock::now() - start).count();
    collector.stop();
    serving.join();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  std::printf(
      "BENCH analytics ns_per_event=%.0f events_per_s=%.0f ns_per_event_single=%.0f empty_frame_ns=%.0f events_per_frame=10\n",
      nsPerEvent, eventsPerSecond, nsSingle, emptyFrameNs);
  return 0;
}
