#pragma once
// The player's score: points for every enemy killed, saved after every won level, never
// spent. Guns whose price is not above it are unlocked.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "engine/core/Task.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

namespace engine {
class PreferenceStore;
}
namespace Tavrin::Services::Saves {
class ISaveManager;
}
class AddScoreSignal;

class Score : public engine::Component, public engine::di::Injectable {
 public:
  static constexpr const char* ScoreAmountKey = "ScoreAmount";
  static constexpr const char* kScoreLine = "Score: ";

  std::int32_t Amount() const { return _amount; }
  bool IsInitialized() const { return _isInitialized; }
  bool CanAfford(std::int32_t amount) const { return _amount >= amount; }

  void AddScoreThroughSignal(const AddScoreSignal& signal);
  // Adds `delta` (negative subtracts); a zero changes nothing and raises nothing.
  void Modify(std::int32_t delta);
  // Saves the total on a later turn of the main loop, so points added in the same turn count.
  void SaveScoreProgress();
  // Deletes the saved total and reads it back (0).
  void ClearPrefsData();

  // After every change of the total and every (re)load of it.
  engine::Event<Score&> Modified;

  void Inject(engine::di::Container& container) override;
  static void Describe(engine::TypeBuilder<Score>& t) { t.Field("_amount", &Score::_amount); }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  engine::Task<> StartUp();
  engine::Task<> Save();
  engine::Task<> ClearPrefsDataAsync();

  std::int32_t _amount = 0;
  engine::di::SignalBus* _bus = nullptr;
  Tavrin::Services::Saves::ISaveManager* _saveManager = nullptr;
  engine::PreferenceStore* _prefs = nullptr;  // the data reset deletes the key directly
  bool _isInitialized = false;
};
