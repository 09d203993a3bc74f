#pragma once
// Plays a replay back in a world running the game scene from the replay's saved progress: waits
// for the level to come in, reseeds the random generator as the recording did, feeds every
// recorded input before the frame that took it in, and checks each state hash, play start and
// play end at its frame. The first difference stops the playback and says what differed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Replay.h"
#include "app/ReplayStateHash.h"
#include "engine/core/World.h"

class Level;
class LevelManager;
class Score;
namespace engine {
class PreferenceStore;
}

namespace app {

class ReplayPlayback : public engine::System {
 public:
  // Frames the level may take to come in before the playback gives up.
  static constexpr std::int64_t kMostFramesToLoad = 600;

  ReplayPlayback(engine::World& world, const engine::Replay& replay);
  ~ReplayPlayback() override;
  // Adds one to a world whose game scene has started.
  static ReplayPlayback& Install(engine::World& world, const engine::Replay& replay);

  // Call before every step of the world: feeds the inputs of the frame about to run.
  void BeforeStep();
  void OnRender(engine::World& world) override;

  bool Done() const { return _done; }
  bool Diverged() const { return !_failure.empty(); }
  const std::string& Failure() const { return _failure; }
  // Frames played since the level came in.
  std::int64_t Frame() const;

 private:
  void Fail(std::string what);
  bool ChecksLeft() const;
  std::int32_t ScoreAmount();

  struct Seen {
    engine::ReplayRecord::Kind kind;
    std::string gun;
    bool won = false;
  };

  engine::World& _world;
  const engine::Replay& _replay;
  LevelManager* _manager = nullptr;
  engine::Handle<Score> _score;
  PlayStateHash _hash;
  engine::Handle<Level> _level;
  std::size_t _next = 0;       // the first record not yet reached
  std::size_t _nextInput = 0;  // the first input not yet fed
  std::uint64_t _startFrame = 0;
  std::int64_t _waited = 0;
  bool _started = false;
  bool _primed = false;  // the recorded clocks, seed and animation taken over
  bool _done = false;
  std::string _failure;
  std::vector<Seen> _seen;  // starts and ends this frame
  std::shared_ptr<ReplayPlayback*> _self;
};

struct ReplayResult {
  bool ok = false;
  std::int64_t frames = 0;
  std::string message;  // "REPLAY ok frames=<n>" or what went wrong
  double wallMs = 0;
};

// The replay's bytes, checked: refuses other builds' replays, damaged files and other files with
// a message that names the file. `allowCut` accepts a crash record's replay, which has no end.
engine::Replay LoadReplay(const std::filesystem::path& file, const std::string& buildId, bool allowCut = false);

// Plays `replay` headless in a world of its own, with a data folder of its own made under the
// system's temporary folder from the replay's saved progress and removed after.
ReplayResult VerifyReplay(const engine::Replay& replay, const std::filesystem::path& assetsRoot);

// Writes the replay's saved progress into a preference store, as the game reads it.
void SeedProgress(engine::PreferenceStore& store, const engine::ReplayHeader& header);

// A data folder of its own for a replay's playback, under the system's temporary folder, holding
// the replay's saved progress; removed with everything in it when this ends.
class ReplayDataDir {
 public:
  explicit ReplayDataDir(const engine::ReplayHeader& header);
  ~ReplayDataDir();
  ReplayDataDir(const ReplayDataDir&) = delete;
  ReplayDataDir& operator=(const ReplayDataDir&) = delete;
  const std::filesystem::path& Path() const { return _path; }

 private:
  std::filesystem::path _path;
};

}  // namespace app
