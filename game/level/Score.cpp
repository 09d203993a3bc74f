/*
 * Keeps one running point total in memory and in the save store. The first frame loads it, score
 * signals change it through Modify, a win posts a save, and a data reset deletes the stored key
 * and reloads. Listeners learn of new totals through Modified.
 */
#include "game/level/Score.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"
#include "framework/saves/ISaveManager.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

namespace {

// Asynchronous steps run detached from their handlers; their errors go to the log.
void Detach(engine::Task<> task) { (void)task; }

}  // namespace

// Has to run before OnCreate, which uses `_bus` without a null check.
void Score::Inject(engine::di::Container& container) {
  _bus = &container.Resolve<engine::di::SignalBus>();
  _saveManager = &container.Resolve<Tavrin::Services::Saves::ISaveManager>();
  _prefs = &container.Resolve<engine::PreferenceStore>();
}

void Score::OnCreate() {
  _bus->Subscribe<AddScoreSignal>(this, &Score::AddScoreThroughSignal);
  _bus->Subscribe<TavrinDemo::Signals::Common::WinSignal>(this, &Score::SaveScoreProgress);
  _bus->Subscribe<ResetDataSignal>(this, &Score::ClearPrefsData);
}

void Score::OnFirstFrame() { Detach(StartUp()); }

engine::Task<> Score::StartUp() {
  try {
    _amount = co_await _saveManager->GetAsync<std::int32_t>(ScoreAmountKey);
  } catch (const std::exception& e) {
    // Not initialised: the inventory keeps waiting rather than unlocking against a wrong total.
    engine::Log::Exception(e);
    co_return;
  }
  // Raised before the flag is set, so a listener that checks IsInitialized() during this call
  // still reads false.
  Modified.Invoke(*this);
  _isInitialized = true;
}

void Score::AddScoreThroughSignal(const AddScoreSignal& signal) { Modify(signal.Amount()); }

void Score::Modify(std::int32_t delta) {
  if (delta == 0) return;
  // Saturating: a total at the 32-bit limit stays there, it never wraps to a negative one.
  const std::int64_t sum = static_cast<std::int64_t>(_amount) + delta;
  // With 2147483647 held and a delta of 10, the 64-bit sum 2147483657 is clamped back to
  // 2147483647, and Modified is raised all the same. There is no floor at zero: 5 with a delta of
  // -8 gives -3.
  _amount = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  Modified.Invoke(*this);
}

void Score::SaveScoreProgress() {
  // The closure runs later, when this component may be gone; the handle then yields null and the
  // save is skipped.
  engine::Handle<Score> self = this;
  world().Post([self] {
    if (Score* score = self.Get()) Detach(score->Save());
  });
}

engine::Task<> Score::Save() {
  try {
    engine::Log::Info(std::string(kScoreLine) + std::to_string(_amount));
    co_await _saveManager->SetAsync<std::int32_t>(ScoreAmountKey, _amount);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void Score::ClearPrefsData() { Detach(ClearPrefsDataAsync()); }

engine::Task<> Score::ClearPrefsDataAsync() {
  try {
    // Deleted before the read, or the old total would come straight back.
    _prefs->DeleteKey(ScoreAmountKey);
    _amount = co_await _saveManager->GetAsync<std::int32_t>(ScoreAmountKey);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    co_return;
  }
  Modified.Invoke(*this);
}
