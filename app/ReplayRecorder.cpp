/*
 * Turns a running level into a replay that can be played back frame by frame. The game's signals
 * and the world's input journal reach the recorder through a shared pointer that is emptied as the
 * recorder ends. A loaded level closes the old replay at once, but the new one starts only in
 * OnRender, which also adds the state hashes and the play ends. Starts, inputs, hashes and ends go
 * through Add into one growing buffer that the crash handler is kept informed of. Files are
 * written at a play's end and by Flush, which closes the replay with a Stop record.
 */
#include "app/ReplayRecorder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "app/ReplayLibrary.h"
#include "app/ReplayStateHash.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/di/Context.h"
#include "engine/platform/CrashHandler.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/UiSystem.h"
#include "framework/debug/DebugCore.h"
#include "shell/debug/ReplayCommand.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/level/Score.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"
#include "signals/ReplaySignals.h"

namespace app {

namespace {

using namespace TavrinDemo::Signals::Common;

// Room for a long session of one level before the buffer moves (the crash handler reads it
// where it stands).
constexpr std::size_t kReserve = 64 * 1024;

// One step of the SplitMix64 generator. Different inputs give different outputs, so seeds made
// from level counts 1, 2, 3 do not repeat within a run, though they look unrelated. Unsigned
// overflow wraps by the language's rules.
std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

Score* FindScore(const engine::World& world) {
  for (engine::GameObject* root : world.RootObjects())
    if (Score* s = root->GetComponentInChildren<Score>()) return s;
  return nullptr;
}

template <class T>
void On(engine::di::SignalBus& bus, const std::shared_ptr<ReplayRecorder*>& self, void (*fn)(ReplayRecorder&, const T&)) {
  // The handler holds a weak pointer, so a bus that outlives the recorder does not keep the shared
  // cell alive. Both tests below count: the lock fails once the cell is freed, and the cell holds
  // null while the destructor runs.
  std::weak_ptr<ReplayRecorder*> weak = self;
  bus.Subscribe<T>(std::function<void(const T&)>([weak, fn](const T& signal) {
    if (auto s = weak.lock(); s && *s) fn(**s, signal);
  }));
}

}  // namespace

ReplayRecorder::ReplayRecorder(engine::World& world, engine::di::Container& c, Options options)
    : _world(world),
      _bus(c.Resolve<engine::di::SignalBus>()),
      _manager(c.Resolve<LevelManager>()),
      _store(c.TryResolve<engine::PreferenceStore>()),
      _options(std::move(options)),
      _library(std::make_unique<ReplayLibrary>(_options.dataDir)),
      _writer(kReserve),
      _self(std::make_shared<ReplayRecorder*>(this)) {
  // What each signal means to the recording; friends of nobody, so through small functions.
  struct Hooks {
    static void Loaded(ReplayRecorder& r, const LevelLoadedSignal& s) {
      // A restart brings the same level object in again: its plays go on in the same replay.
      if ((r._recording || r._levelComing) && r._level.Get() && r._level.Get() == r._manager.CurrentLevel()) return;
      r.Begin(s.Index());
    }
    static void Started(ReplayRecorder& r, const LevelStartSignal&) {
      // Between Begin and StartRecording no replay is open, so a start signalled then leaves no
      // record.
      if (!r._recording) return;
      engine::ReplayRecord rec;
      rec.kind = engine::ReplayRecord::Kind::PlayStart;
      rec.frame = r.Frame();
      const Player* runner = r._manager.Player();
      if (Gun* gun = runner ? runner->Gun() : nullptr) rec.gun = gun->GetName();
      r.Add(rec);
    }
    static void Won(ReplayRecorder& r, const WinSignal&) {
      // Only notes the outcome; OnRender makes the record, with the score as it stands then. Two
      // ends in one frame give one PlayEnd, and the later signal decides whether it counts as won.
      ++r._endsThisFrame;
      r._endWon = true;
    }
    static void Lost(ReplayRecorder& r, const LostSignal&) {
      ++r._endsThisFrame;
      r._endWon = false;
    }
  };
  // The console's `replay list` and `replay save`.
  struct Console {
    static void List(ReplayRecorder& r, const ReplayListSignal&) {
      const auto kept = r._library->List();
      engine::Log::Info("{} replays kept in {}", kept.size(), r._library->Folder().string());
      for (const ReplayLibrary::Entry& e : kept) engine::Log::Info("  {} ({} bytes)", e.id, e.bytes);
      if (r._recording) engine::Log::Info("recording now: {}", r._id);
    }
    static void Save(ReplayRecorder& r, const ReplaySaveSignal&) {
      if (!r._recording) {
        engine::Log::Error("replay save: no level has been played yet");
        return;
      }
      // Saves a finished copy of the records so far while the recording goes on. Errors are logged
      // here, so a failed save does not throw into the code that fired the signal.
      try {
        engine::Log::Info("replay saved as {}", r._library->SaveCopy(r._id, r.CurrentReplay()).string());
      } catch (const std::exception& e) {
        engine::Log::Error("replay save: {}", e.what());
      }
    }
  };
  _bus.DeclareSignal<ReplayListSignal>();
  _bus.DeclareSignal<ReplaySaveSignal>();
  On<ReplayListSignal>(_bus, _self, &Console::List);
  On<ReplaySaveSignal>(_bus, _self, &Console::Save);
  On<LevelLoadedSignal>(_bus, _self, &Hooks::Loaded);
  On<LevelStartSignal>(_bus, _self, &Hooks::Started);
  On<WinSignal>(_bus, _self, &Hooks::Won);
  On<LostSignal>(_bus, _self, &Hooks::Lost);
  world.input().SetJournal([self = std::weak_ptr<ReplayRecorder*>(_self)](const std::vector<engine::InputEntry>& entries) {
    auto s = self.lock();
    if (!s || !*s || !(*s)->_recording) return;
    ReplayRecorder& r = **s;
    // Entries fed in one frame share its number and keep their order, one record each.
    for (const engine::InputEntry& e : entries) {
      engine::ReplayRecord rec;
      rec.frame = r.Frame();
      rec.input = e;
      r.Add(rec);
    }
  });
}

ReplayRecorder::~ReplayRecorder() {
  // The world's input and clocks may be gone already (systems end after them): the journal
  // finds this recorder gone through _self, and the last frame comes from the records.
  *_self = nullptr;
  _ending = true;
  try {
    Flush();
  } catch (const std::exception& e) {
    engine::Log::Warning("the replay of the last play was not written: {}", e.what());
  }
  // The buffer goes with this object, so the crash handler has to let go of it; a later crash
  // would otherwise read freed memory.
  engine::crash::NoteReplay({}, nullptr, 0);
}

ReplayRecorder& ReplayRecorder::Install(engine::World& world, Options options) {
  auto* context = world.GetSystem<engine::di::Context>();
  if (!context) throw std::logic_error("replays need the game's injection context: bootstrap the world first");
  // The console learns `replay` where replays are recorded.
  auto& types = Tavrin::Debug::DebugCore::CommandTypes();
  // The verb is looked up first, so a list that already has the command does not get it twice.
  if (std::none_of(types.begin(), types.end(), [](const auto& t) { return t.verb == TavrinDemo::Debug::ReplayCommand::kVerb; }))
    types.push_back(TavrinDemo::Debug::ReplayCommand::Type());
  return world.AddSystem<ReplayRecorder>(world, context->container(), std::move(options));
}

// The frame in which StartRecording runs is 0 and the next one is 1. Without an open replay the
// answer is also 0.
std::int64_t ReplayRecorder::Frame() const {
  return _recording ? static_cast<std::int64_t>(_world.time().FrameCount() - _startFrame) : 0;
}

// With a given seed the result depends only on that seed and on how many levels have begun, so a
// repeated run seeds its levels alike. Otherwise two 32-bit draws from the system fill the two
// halves.
std::uint64_t ReplayRecorder::NextSeed() {
  if (_options.seedGiven) return SplitMix(_options.seed ^ SplitMix(++_levelsBegun));
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::int32_t ReplayRecorder::ScoreAmount() {
  if (!_score.Get()) _score = FindScore(_world);
  const Score* s = _score.Get();
  return s ? s->Amount() : 0;
}

void ReplayRecorder::Begin(std::int32_t level) {
  // Flush has to come first: it does nothing once _recording is false, and it still needs the old
  // start frame to number the Stop record.
  Flush(/*levelComingIn=*/true);
  _recording = false;
  _level = _manager.CurrentLevel();
  _levelComing = level;
}

// At the end of the frame the level came in, whatever part of the frame brought it in: the
// playback takes over the clocks, the seed and the runner's animation at the same point.
void ReplayRecorder::StartRecording(std::int32_t level) {
  engine::ReplayHeader h;
  h.buildId = _options.buildId;
  h.seed = NextSeed();
  h.level = level;
  h.score = ScoreAmount();
  h.levelsCompleted = _manager.LevelsCompleted();
  h.agreedToTerms = _store && _store->GetString(LevelManager::kPlayerAgreeWithTermKey) == "true";
  h.frameDelta = _options.frameDelta;
  h.clocks = _world.time().GetClocks();
  if (const auto* ui = _world.GetSystem<engine::UiSystem>()) h.screenSize = ui->ScreenSize();
  _writer.Begin(h);
  _id = ReplayLibrary::NewId(level);
  _startFrame = _world.time().FrameCount();
  _recording = true;
  // Nothing has been added yet, so a level left before its first record makes no file.
  _unwritten = false;
  // An end signalled before this point is not part of the new replay; left standing, it would
  // enter it as a PlayEnd at frame 0.
  _endsThisFrame = 0;
  engine::Random::Seed(h.seed);
  StartRunnerAnimationOver(_manager);
  engine::crash::NoteReplay(_id, _writer.Bytes().data(), _writer.Bytes().size());
}

void ReplayRecorder::Add(const engine::ReplayRecord& record) {
  _writer.Add(record);
  _unwritten = true;
  // Adding may have moved the buffer, so the crash handler gets its address and size anew.
  engine::crash::NoteReplay(_id, _writer.Bytes().data(), _writer.Bytes().size());
}

void ReplayRecorder::OnRender(engine::World&) {
  // Tests whether a level is waiting, not its number, so level 0 starts a recording too.
  if (_levelComing) {
    StartRecording(*_levelComing);
    _levelComing.reset();
  }
  if (!_recording) return;
  const std::int64_t frame = Frame();
  engine::crash::NoteFrame(frame);
  // Frame 0 is left out; with a spacing of 50 the hashes fall on frames 50, 100 and 150. When a
  // play ends in such a frame, the hash comes before the PlayEnd.
  if (frame > 0 && frame % engine::Replay::kHashEvery == 0) {
    engine::ReplayRecord rec;
    rec.kind = engine::ReplayRecord::Kind::Hash;
    rec.frame = frame;
    rec.hash = _hash(_world, _manager);
    Add(rec);
  }
  if (_endsThisFrame > 0) {
    _endsThisFrame = 0;
    engine::ReplayRecord rec;
    rec.kind = engine::ReplayRecord::Kind::PlayEnd;
    rec.frame = frame;
    rec.won = _endWon;
    rec.score = ScoreAmount();
    Add(rec);
    // A failed write must not stop the game. _unwritten then stays true, so a later write or Flush
    // still takes these records along.
    try {
      Write();
    } catch (const std::exception& e) {
      engine::Log::Warning("the replay of this play was not written: {}", e.what());
    }
  }
}

void ReplayRecorder::Write() {
  _lastWritten = _library->Write(_id, _writer.Finished());
  _unwritten = false;
}

void ReplayRecorder::Flush(bool levelComingIn) {
  // With no new records there is nothing to close, so the destructor adds no second Stop after an
  // explicit Flush.
  if (!_recording || !_unwritten) return;
  // If the last record is at frame 120 and the next level comes in at frame 200, the Stop is at
  // 199. If an input was already recorded in frame 200, the Stop is at 200, so that frame numbers
  // do not run backwards.
  engine::ReplayRecord stop;
  stop.kind = engine::ReplayRecord::Kind::Stop;
  // The frame that brings the next level in belongs to that level's replay.
  stop.frame = _ending ? _writer.LastFrame() : std::max<std::int64_t>(_writer.LastFrame(), Frame() - (levelComingIn ? 1 : 0));
  _writer.Add(stop);
  Write();
}

std::string ReplayRecorder::CurrentReplay() const { return _recording ? _writer.Finished() : std::string(); }

}  // namespace app
