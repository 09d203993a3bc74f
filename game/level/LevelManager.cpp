#include "game/level/LevelManager.h"

#include <limits>
#include <string>

#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"
#include "framework/saves/ISaveManager.h"
#include "game/level/Level.h"
#include "game/movement/Player.h"

using TavrinDemo::Signals::Common::EnterGameSignal;
using TavrinDemo::Signals::Common::LostSignal;
using TavrinDemo::Signals::Common::OpenPrivacyScreenSignal;
using TavrinDemo::Signals::Common::WinSignal;

namespace {

// Asynchronous steps run detached from their handlers; their errors go to the log.
void Detach(engine::Task<> task) { (void)task; }

}  // namespace

void LevelManager::Describe(engine::TypeBuilder<LevelManager>& t) {
  t.Field("_currentLevel", &LevelManager::_currentLevel)
      .Field("_levels", &LevelManager::_levels)
      .Field("_levelsToSkipAfterLoop", &LevelManager::_levelsToSkipAfterLoop)
      .Field("playerTemplate", &LevelManager::playerTemplate);
}

void LevelManager::Inject(engine::di::Container& container) {
  _bus = &container.Resolve<engine::di::SignalBus>();
  _saveManager = &container.Resolve<Tavrin::Services::Saves::ISaveManager>();
  _prefs = &container.Resolve<engine::PreferenceStore>();
}

void LevelManager::OnCreate() {
  _bus->Subscribe<LevelStartSignal>(this, &LevelManager::StartLevel);
  _bus->Subscribe<EnterGameSignal>(this, &LevelManager::EnterGameSignalHandler);
  _bus->Subscribe<WinSignal>(this, &LevelManager::WinningHandle);
  _bus->Subscribe<LostSignal>(this, &LevelManager::LosingHandle);
  _bus->Subscribe<ResetDataSignal>(this, &LevelManager::ClearPrefsData);
}

void LevelManager::OnFirstFrame() { Detach(StartUp()); }

engine::Task<> LevelManager::StartUp() {
  try {
    _levelsCompleted = co_await _saveManager->GetAsync<std::int32_t>(LevelsCompletedKey);
    if (_levelsCompleted < 0) {
      engine::Log::Warning("{}: saved value '{}' is {}, expected a count from 0; the game starts from the first level",
                           _prefs ? _prefs->Describe() : std::string("the preference store"), LevelsCompletedKey, _levelsCompleted);
      _levelsCompleted = 0;
    }
    _bus->Broadcast<OpenPrivacyScreenSignal>();
    if (!_player) {
      if (const ::Player* tmpl = playerTemplate.Get()) {
        engine::GameObject& copy = world().Instantiate(tmpl->gameObject(), glm::vec3(0),
                                                       engine::QuatFromEuler(glm::vec3(0, 90, 0)));
        _player = copy.GetComponent<::Player>();
      } else {
        ConfigurationError("has no player template");
      }
    }
    if (_currentLevel) _state = LevelState::LoadedFromScene;
    _bus->Broadcast<EnterGameSignal>();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void LevelManager::OnFrame() {
  // Same signal as the regular entry, so the key restarts a level in play and goes on to the next
  // after a win.
  if (world().input().GetKeyDown(engine::Key::R)) _bus->Broadcast<EnterGameSignal>();
}

void LevelManager::EnterGameSignalHandler() {
  switch (_state) {
    case LevelState::None:
      StartLoad(CalculateLevelIndex());
      break;
    case LevelState::LoadedFromScene:
      if (::Level* level = _currentLevel.Get()) level->Init(_player.Get());
      _state = LevelState::InPlay;
      // A scene level has no entry in the list, so -1 is stored, and later restarts announce -1
      // too.
      _currentLevelIndex = -1;
      _bus->Broadcast(LevelLoadedSignal(-1));
      break;
    case LevelState::InPlay:
    case LevelState::Lost:
      StartRoutine(RestartCurrentLevelRoutine());
      break;
    case LevelState::Won:
      LoadNextLevel();
      break;
  }
}

void LevelManager::LoadNextLevel() { StartLoad(CalculateLevelIndex()); }

void LevelManager::StartLoad(std::int32_t index) {
  if (index == kNoLevel) return;  // already reported
  StartRoutine(LoadLevelRoutine(index));
}

void LevelManager::StartLevel() {
  if (::Player* p = _player.Get()) p->StartLevel();
}

void LevelManager::LosingHandle() { _state = LevelState::Lost; }

void LevelManager::WinningHandle() { Detach(Winning()); }

engine::Task<> LevelManager::Winning() {
  try {
    // Set before the save is awaited, so an enter-game signal arriving meanwhile already advances.
    _state = LevelState::Won;
    co_await SaveLevelCompletedProgress();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

engine::Task<> LevelManager::SaveLevelCompletedProgress() {
  // Never wraps: at the largest count the loop simply goes on from there.
  if (_levelsCompleted < std::numeric_limits<std::int32_t>::max()) ++_levelsCompleted;
  engine::Log::Info(std::string(kLevelsCompletedLine) + std::to_string(_levelsCompleted));
  co_await _saveManager->SetAsync<std::int32_t>(LevelsCompletedKey, _levelsCompleted);
}

std::int32_t LevelManager::CalculateLevelIndex() const {
  const std::int32_t c = _levelsCompleted;
  const std::int32_t n = LevelCount();
  const std::int32_t s = _levelsToSkipAfterLoop;
  if (n == 0) {
    ConfigurationError("has an empty level list; no level can be loaded");
    return kNoLevel;
  }
  if (c < 0) {
    ConfigurationError("has a negative completed-level count (" + std::to_string(c) + ")");
    return kNoLevel;
  }
  if (c < n) return c;
  // With s equal to n the modulus below would be zero; s = n - 1 is allowed and repeats the last
  // level.
  if (s < 0 || s >= n) {
    ConfigurationError("has _levelsToSkipAfterLoop = " + std::to_string(s) + ", outside 0 to " + std::to_string(n - 1) +
                       " for its " + std::to_string(n) + " levels");
    return kNoLevel;
  }
  // After the first pass only entries s to n - 1 repeat. With n = 5 and s = 2, c = 5, 6, 7 give 2,
  // 3, 4, and c = 8 gives 2 + 3 % 3 = 2.
  return s + (c - n) % (n - s);
}

engine::Routine LevelManager::LoadLevelRoutine(std::int32_t index) {
  // Checked before anything changes, so a bad request leaves the manager as it was.
  if (index < 0 || index >= LevelCount()) {
    ConfigurationError("was asked for level " + std::to_string(index) + " of a list of " + std::to_string(LevelCount()));
    co_return;
  }
  if (!_levels[static_cast<std::size_t>(index)]) {
    ConfigurationError("has no level template at entry " + std::to_string(index));
    co_return;
  }
  // The level's file is read now, while the old level still stands: one that does not load
  // leaves the run as it was.
  if (!LevelTemplate(index)) co_return;
  // The newest load or restart is the one that happens: a request made while this one waits
  // for its frame (a second enter-game, the R key, a data reset) replaces it, so only one copy
  // of a level is ever in the scene.
  const std::uint64_t request = ++_request;
  _loadPending = true;
  UnloadCurrentLevel();
  co_await engine::NextFrame();
  if (request != _request) co_return;
  _loadPending = false;
  ::Level* level = _levels[static_cast<std::size_t>(index)].Get();
  if (!level) {
    ConfigurationError("lost its level template at entry " + std::to_string(index));
    co_return;
  }
  _currentLevelIndex = index;
  LoadLevel(*level);
  _state = LevelState::InPlay;
  // The level a win leads to is read a little later, so that Next finds it ready.
  // In 64 bits: the saved count may stand at its limit.
  const std::int64_t n = LevelCount();
  const std::int64_t c = std::int64_t(_levelsCompleted) + 1;
  const std::int64_t s = _levelsToSkipAfterLoop;
  const std::int64_t next = c >= 0 && c < n ? c : (c >= n && s >= 0 && s < n ? s + (c - n) % (n - s) : -1);
  if (next >= 0 && next < n && next != index && !_levels[static_cast<std::size_t>(next)].Loaded())
    StartRoutine(PreloadRoutine(static_cast<std::int32_t>(next)));
}

::Level* LevelManager::LevelTemplate(std::int32_t index) {
  try {
    if (::Level* level = _levels[static_cast<std::size_t>(index)].Get()) return level;
    ConfigurationError("lost its level template at entry " + std::to_string(index));
  } catch (const std::exception& e) {
    ConfigurationError("cannot load the level of entry " + std::to_string(index) + ": " + e.what());
  }
  return nullptr;
}

engine::Routine LevelManager::PreloadRoutine(std::int32_t index) {
  // A few frames after the load, when the level's own first frames have run.
  for (int frame = 0; frame < 3; ++frame) co_await engine::NextFrame();
  try {
    (void)_levels[static_cast<std::size_t>(index)].Get();
  } catch (const std::exception&) {
    // Said when that level is asked for; a preload has nobody to tell.
  }
}

engine::Routine LevelManager::RestartCurrentLevelRoutine() {
  // A load on its way brings the level in fresh; restarting it as well would announce it twice.
  if (_loadPending) co_return;
  // Of several restarts asked for in one frame only the last goes on, so the level is reset and
  // announced once.
  const std::uint64_t request = ++_request;
  co_await engine::NextFrame();
  if (request != _request) co_return;
  if (::Level* level = _currentLevel.Get()) level->Restart();
  _state = LevelState::InPlay;
  _bus->Broadcast(LevelLoadedSignal(_currentLevelIndex));
}

void LevelManager::UnloadCurrentLevel() {
  if (::Player* p = _player.Get()) p->ResetOnLevelStart();
  if (::Level* level = _currentLevel.Get()) {
    world().Destroy(level->gameObject());
    _currentLevel = nullptr;
  }
}

void LevelManager::LoadLevel(::Level& level) {
  engine::GameObject& copy = world().Instantiate(level.gameObject());
  _currentLevel = copy.GetComponent<::Level>();
  // Runs before the broadcast, so listeners meet a level that has already been given its player.
  if (::Level* live = _currentLevel.Get()) live->Init(_player.Get());
  _bus->Broadcast(LevelLoadedSignal(_currentLevelIndex));
}

void LevelManager::ClearPrefsData() { Detach(ClearPrefsDataAsync()); }

engine::Task<> LevelManager::ClearPrefsDataAsync() {
  try {
    _prefs->DeleteKey(LevelsCompletedKey);
    _prefs->DeleteKey(kPlayerAgreeWithTermKey);
    // Read again after the delete; the count then serves directly as the list index, without the
    // loop calculation, and 0 means the first entry.
    _levelsCompleted = co_await _saveManager->GetAsync<std::int32_t>(LevelsCompletedKey);
    StartRoutine(LoadLevelRoutine(_levelsCompleted));
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void LevelManager::ConfigurationError(const std::string& what) const {
  engine::Log::Error("configuration error: LevelManager on '{}' {}", gameObject().Name(), what);
}
