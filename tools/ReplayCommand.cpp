// swayshot-tools replay verify FILE...: plays each replay back headless and checks it, as
// `swayshot --replay` does, without a window. Exits non-zero when any is refused or diverges.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/BuildId.h"
#include "app/ReplayLibrary.h"
#include "app/ReplayPlayback.h"
#include "engine/assets/AssetPaths.h"
#include "engine/core/Log.h"
#include "tools/ToolCommand.h"

namespace {

// Files are checked one after another, and a bad one is counted without ending the run, so a
// single call reports on the whole list. setenv is told not to overwrite, so an SDL_AUDIODRIVER
// already in the environment wins.
int RunVerify(const std::vector<std::string>& files, const std::string& assets) {
  engine::Log::SetConsoleEnabled(false);
  // A check plays to nobody: keep it off the machine's sound card.
  setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
  int failed = 0;
  for (const std::string& file : files) {
    try {
      const engine::Replay replay = app::LoadReplay(file, app::BuildId());
      const app::ReplayResult result = app::VerifyReplay(replay, assets);
      std::cout << fmt::format("{}: {} (level {}, {:.0f} ms)", file, result.message, replay.header.level, result.wallMs)
                << std::endl;
      // A replay that loads but does not check out adds one here; one that throws on the way adds
      // one in the catch below.
      failed += !result.ok;
    } catch (const std::exception& e) {
      std::cout << e.what() << std::endl;
      ++failed;
    }
  }
  // The count is folded to 0 or 1 because a POSIX exit status keeps just its low eight bits: 256
  // failures returned as they are would read as success.
  return failed ? 1 : 0;
}

const char* KindName(engine::ReplayRecord::Kind k) {
  switch (k) {
    case engine::ReplayRecord::Kind::Input:
      return "input";
    case engine::ReplayRecord::Kind::Hash:
      return "hash";
    case engine::ReplayRecord::Kind::PlayStart:
      return "start";
    case engine::ReplayRecord::Kind::PlayEnd:
      return "end";
    case engine::ReplayRecord::Kind::Stop:
      return "stop";
  }
  // The switch has no default, so a value outside the enum, cast from raw data for instance, ends
  // up here.
  return "?";
}

int RunShow(const std::string& file) {
  try {
    // Parse gets no build id here, where RunVerify passes its own to LoadReplay. With allowCut a
    // replay that ends early is still listed, and the header then ends with "cut short".
    const engine::Replay r = engine::Replay::Parse(app::ReadWholeFile(file), /*allowCut=*/true);
    const engine::ReplayHeader& h = r.header;
    std::cout << fmt::format(
        "build {}\nlevel {}\nseed {}\nscore {}\nlevels completed {}\nagreed to terms {}\nframe {} s, step phase {} s, "
        "time scale {}\nscreen {}x{}\n{}\n",
        h.buildId, h.level, h.seed, h.score, h.levelsCompleted, h.agreedToTerms ? "yes" : "no", h.frameDelta, h.clocks.stepPhase,
        h.clocks.timeScale, h.screenSize.x, h.screenSize.y, r.finished ? "finished" : "cut short");
    // One output line per record: the frame, the kind, then details that depend on the kind. A
    // Stop record has no details. For typed text the length is printed and not the text.
    for (const engine::ReplayRecord& rec : r.records) {
      std::cout << fmt::format("{:6} {:5}", rec.frame, KindName(rec.kind));
      if (rec.kind == engine::ReplayRecord::Kind::Hash) std::cout << fmt::format(" {:08x}", rec.hash);
      if (rec.kind == engine::ReplayRecord::Kind::PlayStart) std::cout << " " << rec.gun;
      if (rec.kind == engine::ReplayRecord::Kind::PlayEnd)
        std::cout << fmt::format(" {} score {}", rec.won ? "won" : "lost", rec.score);
      if (rec.kind == engine::ReplayRecord::Kind::Input) {
        const engine::InputEntry& e = rec.input;
        if (e.kind == engine::InputEntry::Kind::Pointer)
          std::cout << fmt::format(" pointer {} at {:.1f},{:.1f}", static_cast<int>(e.pointer.kind), e.pointer.position.x,
                                   e.pointer.position.y);
        else if (e.kind == engine::InputEntry::Kind::Text)
          std::cout << " text " << e.text.size() << " characters";
        else
          std::cout << fmt::format(" key {} {}", static_cast<int>(e.key), static_cast<int>(e.kind));
      }
      std::cout << "\n";
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << file << ": " << e.what() << "\n";
    return 1;
  }
}

tools::ToolCommand replay{"replay", "Replays: replay verify FILE... plays each back headless and checks it", [](CLI::App& cmd) {
                            // CLI11 keeps references to these strings and fills them during
                            // parsing, after this setup function has returned. The shared pointers
                            // captured by the returned function keep them alive until it has run.
                            auto files = std::make_shared<std::vector<std::string>>();
                            auto assets = std::make_shared<std::string>();
                            cmd.require_subcommand(1);
                            auto* verify = cmd.add_subcommand("verify", "Play replays back headless and check them");
                            verify->add_option("files", *files, "Replay files")->required();
                            verify->add_option("--assets", *assets, "The assets folder (default: found next to the program)");
                            auto* show = cmd.add_subcommand("show", "Print a replay's start and records");
                            auto showFile = std::make_shared<std::string>();
                            show->add_option("file", *showFile, "A replay file")->required();
                            return [files, assets, show, showFile] {
                              // Exactly one subcommand is required above, so if show was not
                              // parsed, verify was. The assets folder is searched for here, at run
                              // time, and just when --assets was left empty.
                              if (show->parsed()) return RunShow(*showFile);
                              return RunVerify(*files, assets->empty() ? engine::FindAssetsRoot().string() : *assets);
                            };
                          }};

}  // namespace
