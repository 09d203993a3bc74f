#pragma once
// Records every play of a level as it runs. A recording begins as a level comes in (it reseeds
// the random generator, so that the level's play depends on nothing before it) and takes every
// input the world is fed, a state hash every 50 frames, each play's start with its gun and each
// end with its outcome. At each end the replay so far is written to the data folder's replays,
// whole (a lost play, the restart of the same level and a win make one replay with two ends); a replay
// still open when the program ends is written as it stands.
//
// Cheap by design: a frame with no input and no check costs a counter and a compare.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Replay.h"
#include "app/ReplayStateHash.h"
#include "engine/core/World.h"
#include "engine/di/SignalBus.h"

class Level;
class LevelManager;
class Score;
namespace engine {
class PreferenceStore;
}
namespace engine::di {
class Container;
}

namespace app {

class ReplayLibrary;

class ReplayRecorder : public engine::System {
 public:
  struct Options {
    std::filesystem::path dataDir;
    std::string buildId;
    std::uint64_t seed = 0;  // the run's seed; with seedGiven each level's seed derives from it
    bool seedGiven = false;
    float frameDelta = 0.02f;  // seconds every frame steps
  };

  ReplayRecorder(engine::World& world, engine::di::Container& container, Options options);
  ~ReplayRecorder() override;
  // Adds one to the world, subscribed to the game scene's signals (start the scene first).
  static ReplayRecorder& Install(engine::World& world, Options options);

  void OnRender(engine::World& world) override;

  bool Recording() const { return _recording; }
  // The replay under way (or the last one), finished with a footer; empty before any level.
  std::string CurrentReplay() const;
  const std::string& CurrentId() const { return _id; }
  const std::filesystem::path& LastWritten() const { return _lastWritten; }
  ReplayLibrary& Library() { return *_library; }
  // The frame of the recording under way, counted from the level's coming in.
  std::int64_t Frame() const;

  // The seconds every frame steps from the next level on (the window could not be opened).
  void SetFrameDelta(float seconds) { _options.frameDelta = seconds; }

  // Writes the replay under way as it stands (at the end of the program).
  void Flush(bool levelComingIn = false);

 private:
  void Begin(std::int32_t level);
  void StartRecording(std::int32_t level);
  void Add(const engine::ReplayRecord& record);
  void Write();
  std::uint64_t NextSeed();
  std::int32_t ScoreAmount();

  engine::World& _world;
  engine::di::SignalBus& _bus;
  LevelManager& _manager;
  engine::PreferenceStore* _store;
  Options _options;
  std::unique_ptr<ReplayLibrary> _library;
  engine::Handle<Score> _score;
  PlayStateHash _hash;
  engine::Handle<Level> _level;  // the level object being recorded
  engine::ReplayWriter _writer;
  std::string _id;
  std::filesystem::path _lastWritten;
  std::uint64_t _startFrame = 0;
  std::uint64_t _levelsBegun = 0;
  bool _recording = false;
  std::optional<std::int32_t> _levelComing;  // a level came in this frame
  bool _unwritten = false;
  bool _ending = false;  // records added since the last write
  int _endsThisFrame = 0;
  bool _endWon = false;
  // The bus may outlive this recorder (or end first, as the world's systems go): its handlers
  // reach the recorder through this, which is emptied as the recorder ends.
  std::shared_ptr<ReplayRecorder*> _self;
};

}  // namespace app
