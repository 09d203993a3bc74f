/*
 * Plays a recorded run in a live world and checks that it goes the same way. Signal handlers note
 * when the level comes in and when plays start and end. For each frame BeforeStep feeds the
 * recorded input, the world steps, and OnRender compares the state hash and the noted events with
 * the records; the first mismatch ends the playback. LoadReplay reads the file, ReplayDataDir
 * provides a temporary data folder with the recorded progress, and VerifyReplay runs the whole
 * sequence.
 */
#include "app/ReplayPlayback.h"

#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

#include "app/Bootstrap.h"
#include "app/BuildId.h"
#include "app/GameStart.h"
#include "app/ReplayLibrary.h"
#include "app/ReplayStateHash.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/di/Context.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiSystem.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/level/Score.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

namespace app {

namespace {

using namespace TavrinDemo::Signals::Common;
using Kind = engine::ReplayRecord::Kind;

Score* FindScore(const engine::World& world) {
  for (engine::GameObject* root : world.RootObjects())
    if (Score* s = root->GetComponentInChildren<Score>()) return s;
  return nullptr;
}

std::string Outcome(bool won, std::int32_t score) { return fmt::format("{} with score {}", won ? "won" : "lost", score); }

}  // namespace

ReplayPlayback::ReplayPlayback(engine::World& world, const engine::Replay& replay)
    : _world(world), _replay(replay), _self(std::make_shared<ReplayPlayback*>(this)) {
  auto* context = world.GetSystem<engine::di::Context>();
  if (!context) throw std::logic_error("a replay plays in the game scene: bootstrap the world first");
  engine::di::Container& c = context->container();
  _manager = &c.Resolve<LevelManager>();
  auto& bus = c.Resolve<engine::di::SignalBus>();
  // The handlers hold only a weak pointer to a cell that points to this object. Once the playback
  // is destroyed, me() returns null and a signal that still arrives does nothing.
  const std::weak_ptr<ReplayPlayback*> weak = _self;
  auto me = [weak]() -> ReplayPlayback* {
    auto s = weak.lock();
    return s ? *s : nullptr;
  };
  bus.Subscribe<LevelLoadedSignal>(std::function<void(const LevelLoadedSignal&)>([me](const LevelLoadedSignal& s) {
    ReplayPlayback* p = me();
    if (!p || p->_done) return;
    if (p->_started) {
      // A restart: the same level object comes in again, as in the recording.
      if (p->_level.Get() && p->_level.Get() == p->_manager->CurrentLevel()) return;
      // After the last check only the presses that led to this level are left.
      if (!p->ChecksLeft()) {
        p->_done = true;
        return;
      }
      return p->Fail(fmt::format("level {} came in, where the replay goes on in level {}", s.Index(), p->_replay.header.level));
    }
    if (s.Index() != p->_replay.header.level)
      return p->Fail(
          fmt::format("level {} came in from the saved progress; the replay is of level {}", s.Index(), p->_replay.header.level));
    p->_started = true;
    p->_level = p->_manager->CurrentLevel();
    // Record frames count from here: Frame() is 0 in the frame the level comes in.
    p->_startFrame = p->_world.time().FrameCount();
  }));
  bus.Subscribe<LevelStartSignal>(std::function<void(const LevelStartSignal&)>([me](const LevelStartSignal&) {
    ReplayPlayback* p = me();
    if (!p || !p->_started) return;
    const Player* runner = p->_manager->Player();
    Gun* gun = runner ? runner->Gun() : nullptr;
    // The handlers only queue what happened; OnRender matches the queue, in order, with the
    // records at the end of the frame.
    p->_seen.push_back({Kind::PlayStart, gun ? gun->GetName() : std::string(), false});
  }));
  bus.Subscribe<WinSignal>(std::function<void(const WinSignal&)>([me](const WinSignal&) {
    if (ReplayPlayback* p = me(); p && p->_started) p->_seen.push_back({Kind::PlayEnd, {}, true});
  }));
  bus.Subscribe<LostSignal>(std::function<void(const LostSignal&)>([me](const LostSignal&) {
    if (ReplayPlayback* p = me(); p && p->_started) p->_seen.push_back({Kind::PlayEnd, {}, false});
  }));
  // Takes the recorded screen size, so that the screens are laid out as they were then; a header
  // with a zero side leaves the size alone.
  if (auto* ui = world.GetSystem<engine::UiSystem>(); ui && replay.header.screenSize.x > 0 && replay.header.screenSize.y > 0)
    ui->SetScreenSize(replay.header.screenSize);
}

ReplayPlayback::~ReplayPlayback() { *_self = nullptr; }

ReplayPlayback& ReplayPlayback::Install(engine::World& world, const engine::Replay& replay) {
  return world.AddSystem<ReplayPlayback>(world, replay);
}

std::int64_t ReplayPlayback::Frame() const {
  return _started ? static_cast<std::int64_t>(_world.time().FrameCount() - _startFrame) : 0;
}

std::int32_t ReplayPlayback::ScoreAmount() {
  // Looked up again whenever the handle is empty. A scene without a Score counts as 0.
  if (!_score.Get()) _score = FindScore(_world);
  const Score* s = _score.Get();
  return s ? s->Amount() : 0;
}

// Hash, PlayStart and PlayEnd records are checks. When only input and stop records remain, another
// level coming in ends the playback as a success, not as a divergence.
bool ReplayPlayback::ChecksLeft() const {
  for (std::size_t i = _next; i < _replay.records.size(); ++i)
    if (_replay.records[i].kind != Kind::Input && _replay.records[i].kind != Kind::Stop) return true;
  return false;
}

void ReplayPlayback::Fail(std::string what) {
  // Keeps the first failure; later ones are mostly its consequences and would hide the cause.
  if (_done) return;
  _failure = fmt::format("REPLAY diverged at frame {}: {}", Frame(), what);
  _done = true;
}

void ReplayPlayback::BeforeStep() {
  if (_done || !_started) return;
  // The number OnRender will see after the coming step: input recorded for frame 5 is fed while
  // Frame() is still 4.
  const std::int64_t frame = Frame() + 1;
  const auto& records = _replay.records;
  // Input has its own cursor, because it goes in before the step while `_next` moves over the same
  // records after it.
  while (_nextInput < records.size() && records[_nextInput].frame <= frame) {
    const engine::ReplayRecord& r = records[_nextInput++];
    if (r.kind == Kind::Input) _world.input().Feed(r.input);
  }
}

void ReplayPlayback::OnRender(engine::World&) {
  if (_done) return;
  if (!_started) {
    if (++_waited > kMostFramesToLoad)
      Fail(fmt::format("level {} did not come in within {} frames of the start", _replay.header.level, kMostFramesToLoad));
    return;
  }
  const std::int64_t frame = Frame();
  if (!_primed) {
    // As the recorder began, at the end of the frame the level came in.
    _primed = true;
    // Done once the level is in and before the first comparison, so whatever loading drew from the
    // random sequence or added to the clocks no longer counts.
    engine::Random::Seed(_replay.header.seed);
    _world.time().SetClocks(_replay.header.clocks);
    StartRunnerAnimationOver(*_manager);
  }
  const auto& records = _replay.records;
  // How many of this frame's noted events have been matched to a record so far.
  std::size_t seen = 0;
  for (; _next < records.size() && records[_next].frame <= frame; ++_next) {
    const engine::ReplayRecord& r = records[_next];
    switch (r.kind) {
      case Kind::Input:
      case Kind::Stop:
        break;
      case Kind::Hash: {
        const std::uint32_t now = _hash(_world, *_manager);
        if (now != r.hash)
          return Fail(fmt::format("the state of the runner, the enemies or the bullets differs (hash {:08x}, recorded {:08x})", now,
                                  r.hash));
        break;
      }
      case Kind::PlayStart:
        if (seen >= _seen.size() || _seen[seen].kind != Kind::PlayStart)
          return Fail(fmt::format("the recorded play with the {} did not start", r.gun));
        if (_seen[seen].gun != r.gun)
          return Fail(fmt::format("the play started with the {}, recorded with the {}", _seen[seen].gun, r.gun));
        ++seen;
        break;
      case Kind::PlayEnd: {
        if (seen >= _seen.size() || _seen[seen].kind != Kind::PlayEnd)
          return Fail(fmt::format("the play goes on, where the recorded one ended {}", Outcome(r.won, r.score)));
        const std::int32_t score = ScoreAmount();
        if (_seen[seen].won != r.won || score != r.score)
          return Fail(fmt::format("the play ended {}, recorded {}", Outcome(_seen[seen].won, score), Outcome(r.won, r.score)));
        ++seen;
        break;
      }
    }
  }
  // An event left over has no record up to this frame. Timing is thus exact: a play recorded as
  // ending at frame 300 fails here if it ends at 299, and fails in the PlayEnd case at 300 if it
  // has not ended by then.
  if (seen < _seen.size()) {
    const Seen& s = _seen[seen];
    return Fail(s.kind == Kind::PlayEnd
                    ? fmt::format("the play ended {}, where the recorded one goes on", Outcome(s.won, ScoreAmount()))
                    : "a play started, where the recording has none");
  }
  _seen.clear();
  // Reaching the last recorded frame with no failure is what makes a playback succeed.
  if (frame >= _replay.LastFrame()) _done = true;
}

engine::Replay LoadReplay(const std::filesystem::path& file, const std::string& buildId, bool allowCut) {
  std::string bytes;
  try {
    bytes = ReadWholeFile(file);
  } catch (const std::exception& e) {
    // The message from ReadWholeFile names the file already; a parse error gets the name added
    // below. Callers thus have one exception type to catch for a file that cannot be read, parsed
    // or played by this build.
    throw engine::ReplayError(e.what());
  }
  engine::Replay replay;
  try {
    replay = engine::Replay::Parse(bytes, allowCut);
  } catch (const engine::ReplayError& e) {
    throw engine::ReplayError(fmt::format("{}: {}", file.string(), e.what()));
  }
  if (replay.header.buildId != buildId)
    throw engine::ReplayError(
        fmt::format("{}: recorded by build {}, and this is build {}: a replay plays back only in the build that recorded it",
                    file.string(), replay.header.buildId, buildId));
  return replay;
}

// Lets the game find the recorded level and score through its ordinary saved progress, so this
// must run before the game reads the store. Without agreement the terms key is not written at all.
void SeedProgress(engine::PreferenceStore& store, const engine::ReplayHeader& h) {
  store.SetString(LevelManager::LevelsCompletedKey, std::to_string(h.levelsCompleted));
  store.SetString(Score::ScoreAmountKey, std::to_string(h.score));
  if (h.agreedToTerms) store.SetString(LevelManager::kPlayerAgreeWithTermKey, "true");
}

ReplayDataDir::ReplayDataDir(const engine::ReplayHeader& header) {
  static int made = 0;
  // The process id separates processes running at once, and the counter separates folders made
  // within one. A folder left by an earlier process with the same id is cleared first.
  _path = std::filesystem::temp_directory_path() / fmt::format("swayshot-replay-{}-{}", ::getpid(), ++made);
  std::filesystem::remove_all(_path);
  std::filesystem::create_directories(_path);
  SeedProgress(*engine::SqlitePreferenceStore::OpenInDataDirectory(_path.string()), header);
}

ReplayDataDir::~ReplayDataDir() {
  std::error_code ec;
  // The error code form is used because an exception must not leave a destructor.
  std::filesystem::remove_all(_path, ec);
}

ReplayResult VerifyReplay(const engine::Replay& replay, const std::filesystem::path& assetsRoot) {
  ReplayResult result;
  const auto start = std::chrono::steady_clock::now();
  {
    // Declared before the world, so it is destroyed after it: the folder goes only when the world
    // that uses it is gone.
    const ReplayDataDir data(replay.header);
    engine::World world;
    engine::InstallUi(world);
    engine::RegisterRenderComponents();
    Bootstrap(world,
              std::shared_ptr<engine::PreferenceStore>(engine::SqlitePreferenceStore::OpenInDataDirectory(data.Path().string())),
              data.Path());
    StartGame(world, assetsRoot);
    // Comes after Bootstrap, since the constructor needs the context and the level manager, and
    // before the first step, so that the handlers are listening when the level comes in.
    ReplayPlayback& playback = ReplayPlayback::Install(world, replay);
    while (!playback.Done()) {
      playback.BeforeStep();
      // Steps by the recorded frame length rather than real time, so the speed of the machine does
      // not change the run.
      world.Step(replay.header.frameDelta);
    }
    // Read inside the block, because the playback is a system of the world and does not outlive
    // it.
    result.ok = !playback.Diverged();
    result.frames = playback.Frame();
    result.message = result.ok ? fmt::format("REPLAY ok frames={}", result.frames) : playback.Failure();
  }
  // Taken after the block, so the time includes setting the world up and tearing it down.
  result.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace app
