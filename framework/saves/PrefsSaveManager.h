#pragma once
// The save service over the preference store. Every operation completes within the call:
// the store has committed a write before SetAsync returns.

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

 protected:
  engine::Task<std::string> GetTextAsync(std::string key) override;
  engine::Task<> SetTextAsync(std::string key, std::string json) override;

 private:
  engine::PreferenceStore& Store();
  engine::PreferenceStore* _store = nullptr;
};

}  // namespace Tavrin::Services::Saves
