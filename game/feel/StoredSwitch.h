#pragma once
// An on/off choice of the player's or a tester's, kept through the save service under its
// key. It is on until switched off: a missing key reads as on, which the save service alone
// cannot tell from a stored "false", so the preference store is asked first.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Task.h"

namespace engine {
class PreferenceStore;
}
namespace Tavrin::Services::Saves {
class ISaveManager;
}

class StoredSwitch {
 public:
  explicit StoredSwitch(std::string key) : _key(std::move(key)) {}

  void Bind(Tavrin::Services::Saves::ISaveManager* saves, engine::PreferenceStore* store) {
    _saves = saves;
    _store = store;
  }
  // The stored choice; none when nothing is stored or it cannot be read (logged).
  engine::Task<std::optional<bool>> Read() const;
  // Stores the choice; a failed save is logged.
  void Save(bool on);

 private:
  std::string _key;
  Tavrin::Services::Saves::ISaveManager* _saves = nullptr;
  engine::PreferenceStore* _store = nullptr;
  std::vector<engine::Task<>> _saving;
};
