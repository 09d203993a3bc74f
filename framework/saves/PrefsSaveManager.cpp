#include "framework/saves/PrefsSaveManager.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace Tavrin::Services::Saves {

void PrefsSaveManager::Inject(engine::di::Container& container) { _store = &container.Resolve<engine::PreferenceStore>(); }

engine::PreferenceStore& PrefsSaveManager::Store() {
  if (!_store) throw std::logic_error("PrefsSaveManager has no preference store");
  return *_store;
}

engine::Task<std::string> PrefsSaveManager::GetTextAsync(std::string key) {
  try {
    co_return Store().GetString(key);
  } catch (const std::exception& e) {
    // A read that fails is reported; the caller sees the error through the task.
    engine::Log::Error("could not read '{}' from the preference store: {}", key, e.what());
    throw;
  }
}

engine::Task<> PrefsSaveManager::SetTextAsync(std::string key, std::string json) {
  try {
    Store().SetString(key, json);
  } catch (const std::exception& e) {
    // Never report a lost write as a completed one.
    engine::Log::Error("could not save '{}' to the preference store: {}", key, e.what());
    ++_failedWrites;
    _lastWriteError = e.what();
    throw;
  }
  co_return;
}

}  // namespace Tavrin::Services::Saves
