#pragma once
// Decides which level is played: creates the player once, copies the chosen level template
// into the scene, restarts after a loss, advances after a win, counts and saves completed
// levels, and loops over the later part of the list once it has been played through.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

class Level;
class Player;

namespace engine {
class PreferenceStore;
}
namespace Tavrin::Services::Saves {
class ISaveManager;
}

class LevelManager : public engine::Component, public engine::di::Injectable {
 public:
  enum class LevelState : std::int32_t { None = 0, LoadedFromScene = 1, InPlay = 2, Lost = 3, Won = 4 };

  static constexpr const char* LevelsCompletedKey = "LevelsCompleted";
  // The consent key belongs to the consent screen; the data reset names it by its text.
  static constexpr const char* kPlayerAgreeWithTermKey = "playerAgreeWithTerm";
  static constexpr const char* kLevelsCompletedLine = "Levels Completed: ";
  // What CalculateLevelIndex gives when the configuration allows no level.
  static constexpr std::int32_t kNoLevel = -1;

  void Inject(engine::di::Container& container) override;

  ::Player* Player() const { return _player.Get(); }
  ::Level* CurrentLevel() const { return _currentLevel.Get(); }
  std::int32_t LevelCount() const { return static_cast<std::int32_t>(_levels.size()); }
  std::int32_t CurrentLevelIndex() const { return _currentLevelIndex; }
  std::int32_t LevelsCompleted() const { return _levelsCompleted; }
  LevelState State() const { return _state; }

  void EnterGameSignalHandler();
  void LoadNextLevel();
  void StartLevel();
  void LosingHandle();
  void WinningHandle();
  engine::Task<> SaveLevelCompletedProgress();
  // The index of the level to play next, or kNoLevel (reported) when the level list or the
  // skip count allows none.
  std::int32_t CalculateLevelIndex() const;
  // Unloads the live level, waits a frame and loads entry `index`. An index outside the
  // list is reported and changes nothing.
  engine::Routine LoadLevelRoutine(std::int32_t index);
  engine::Routine RestartCurrentLevelRoutine();
  void UnloadCurrentLevel();
  void LoadLevel(::Level& level);
  // Deletes the progress and the consent, then loads the first entry.
  void ClearPrefsData();

  static void Describe(engine::TypeBuilder<LevelManager>& t);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::Task<> StartUp();
  engine::Task<> Winning();
  engine::Task<> ClearPrefsDataAsync();
  void StartLoad(std::int32_t index);
  ::Level* LevelTemplate(std::int32_t index);
  engine::Routine PreloadRoutine(std::int32_t index);
  void ConfigurationError(const std::string& what) const;

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<::Player> _player;
  engine::Handle<::Level> _currentLevel;
  // Deferred: each level's file is read when it is first played (or preloaded), not at start.
  std::vector<engine::DeferredRef<::Level>> _levels;
  std::int32_t _currentLevelIndex = 0;
  std::int32_t _levelsToSkipAfterLoop = 0;
  engine::Handle<::Player> playerTemplate;
  Tavrin::Services::Saves::ISaveManager* _saveManager = nullptr;
  engine::PreferenceStore* _prefs = nullptr;  // the data reset deletes keys directly
  std::int32_t _levelsCompleted = 0;
  LevelState _state = LevelState::None;
  std::uint64_t _request = 0;  // the newest load or restart; older ones give way to it
  bool _loadPending = false;   // a load has unloaded the level and waits for its frame
};
