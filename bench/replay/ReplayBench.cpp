// What recording replays costs and what it makes: the bot plays the whole campaign with the
// recorder on, then the recorder's share of a frame is measured in the last level's scene, and
// every level's replay is played back. Prints:
//   BENCH replay record_ns_per_frame=... empty_frame_ns=... game_frame_ns=... hash_ns=... bookkeeping_ns=...
//         input_record_ns=... inputs_per_frame=... bytes_per_level_mean=... bytes_per_level_max=...
//         verify_ms_per_level_mean=... verify_ms_per_level_max=... levels=...
// record_ns_per_frame: the recorder's own work per frame (its frame-end step, a state hash
// every 50 frames, and the inputs the campaign fed per frame); empty_frame_ns: a frame of an
// empty world, the reference; game_frame_ns: a frame of the campaign with the recorder on.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/Bootstrap.h"
#include "app/BuildId.h"
#include "app/GameStart.h"
#include "app/HeadlessBot.h"
#include "app/ReplayLibrary.h"
#include "app/ReplayPlayback.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayStateHash.h"
#include "bench/support/FrameTiming.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/di/Context.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiSystem.h"
#include "game/level/LevelManager.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double NsPerCall(int calls, F&& f) {
  // The median of several rounds: the machine is shared.
  std::vector<double> rounds;
  for (int r = 0; r < 7; ++r) {
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) f();
    rounds.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / calls);
  }
  std::nth_element(rounds.begin(), rounds.begin() + 3, rounds.end());
  return rounds[3];
}

}  // namespace

int main() {
  engine::Log::SetConsoleEnabled(false);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const char* assetsVar = std::getenv("SWAYSHOT_ASSETS");
  const std::filesystem::path assets = assetsVar && *assetsVar ? assetsVar : SWAYSHOT_SOURCE_DIR "/assets";
  char dir[] = "/tmp/swayshot-bench-replay-XXXXXX";
  if (!mkdtemp(dir)) {
    std::perror("mkdtemp");
    return 1;
  }

  double emptyNs = 0;
  {
    engine::World empty;
    empty.Step(0.02);
    emptyNs = bench::MedianFrameNs(empty, 2000);
  }

  double gameFrameNs = 0, hashNs = 0, bookkeepingNs = 0;
  {
    engine::Random::Seed(5);
    engine::World world;
    engine::InstallUi(world);
    engine::RegisterRenderComponents();
    auto store = std::shared_ptr<engine::PreferenceStore>(engine::SqlitePreferenceStore::OpenInDataDirectory(dir));
    engine::di::Context& context = app::Bootstrap(world, store, dir);
    app::StartGame(world, assets);
    app::ReplayRecorder& recorder = app::ReplayRecorder::Install(world, {dir, app::BuildId(), 5, true, 0.02f});
    LevelManager& manager = context.container().Resolve<LevelManager>();
    app::HeadlessBot bot(world, manager, app::BotOptions{});
    std::ostringstream lines;
    if (bot.Run(lines, lines) != 0) {
      std::fputs(lines.str().c_str(), stderr);
      return 1;
    }
    gameFrameNs = bot.WallSeconds() * 1e9 / (bot.SimSeconds() / 0.02);
    // In the last level's scene, as it stands after the win.
    std::uint32_t sink = 0;
    app::PlayStateHash hash;
    hashNs = NsPerCall(2000, [&] { sink ^= hash(world, manager); });
    if (recorder.Frame() % engine::Replay::kHashEvery == 0) world.Step(0.02);
    bookkeepingNs = NsPerCall(200000, [&] { recorder.OnRender(world); });
    if (sink == 1) std::puts("");
  }

  // The cost of one input record, into a buffer as large as the recorder's.
  engine::ReplayWriter writer(64 * 1024);
  writer.Begin({});
  engine::ReplayRecord tap;
  tap.input.kind = engine::InputEntry::Kind::Pointer;
  tap.input.pointer.position = {270, 480};
  std::int64_t frame = 0;
  const double inputNs = NsPerCall(500, [&] {
    if (writer.Bytes().size() > 60 * 1024) writer.Begin({});
    tap.frame = ++frame;
    writer.Add(tap);
  });

  std::vector<double> bytes, verifyMs;
  std::int64_t inputs = 0, frames = 0;
  for (const auto& entry : app::ReplayLibrary(dir).List()) {
    const engine::Replay replay = app::LoadReplay(entry.file, app::BuildId());
    for (const auto& r : replay.records) inputs += r.kind == engine::ReplayRecord::Kind::Input;
    frames += replay.LastFrame();
    const app::ReplayResult result = app::VerifyReplay(replay, assets);
    if (!result.ok) {
      std::fprintf(stderr, "%s: %s\n", entry.id.c_str(), result.message.c_str());
      return 1;
    }
    bytes.push_back(static_cast<double>(entry.bytes));
    verifyMs.push_back(result.wallMs);
  }
  std::filesystem::remove_all(dir);
  if (bytes.empty() || frames == 0) return 1;
  const double inputsPerFrame = static_cast<double>(inputs) / static_cast<double>(frames);
  const double recordNs = bookkeepingNs + hashNs / engine::Replay::kHashEvery + inputsPerFrame * inputNs;
  auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
  };
  std::printf(
      "BENCH replay record_ns_per_frame=%.1f empty_frame_ns=%.0f game_frame_ns=%.0f hash_ns=%.0f bookkeeping_ns=%.1f "
      "input_record_ns=%.1f inputs_per_frame=%.4f bytes_per_level_mean=%.0f bytes_per_level_max=%.0f verify_ms_per_level_mean=%.0f "
      "verify_ms_per_level_max=%.0f levels=%zu\n",
      recordNs, emptyNs, gameFrameNs, hashNs, bookkeepingNs, inputNs, inputsPerFrame, mean(bytes),
      *std::max_element(bytes.begin(), bytes.end()), mean(verifyMs), *std::max_element(verifyMs.begin(), verifyMs.end()),
      bytes.size());
  return 0;
}
