#pragma once
// The save service over the preference store. Every operation completes within the call:
// the store has committed a write before SetAsync returns.

#include <cstdint>
#include <string>

#include "engine/di/Container.h"
#include "framework/saves/ISaveManager.h"

namespace engine {
class PreferenceStore;
}

namespace Tavrin::Services::Saves {

class PrefsSaveManager : public ISaveManager, public engine::di::Injectable {
 public:
  PrefsSaveManager() = default;
  // The store is the platform's; the container hands it over.
  void Inject(engine::di::Container& container) override;
  void SetStore(engine::PreferenceStore& store) { _store = &store; }
  // Writes the store refused in this run (a full disk, a lost folder), and the last reason.
  std::int64_t FailedWrites() const { return _failedWrites; }
  const std::string& LastWriteError() const { return _lastWriteError; }

 protected:
  engine::Task<std::string> GetTextAsync(std::string key) override;
  engine::Task<> SetTextAsync(std::string key, std::string json) override;

 private:
  engine::PreferenceStore& Store();
  engine::PreferenceStore* _store = nullptr;
  std::int64_t _failedWrites = 0;
  std::string _lastWriteError;
};

}  // namespace Tavrin::Services::Saves
