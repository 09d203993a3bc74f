/*
 * Reads and writes one boolean through the save service, turning failures into log lines instead
 * of passing them to the caller.
 */
#include "game/feel/StoredSwitch.h"

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "framework/saves/ISaveManager.h"

engine::Task<std::optional<bool>> StoredSwitch::Read() const {
  // Without a preference store the key check is skipped and the save service's answer is taken as
  // it is.
  if (!_saves || (_store && !_store->HasKey(_key))) co_return std::nullopt;
  // Copies: the switch may go while the read waits.
  const std::string key = _key;
  Tavrin::Services::Saves::ISaveManager* saves = _saves;
  try {
    co_return co_await saves->GetAsync<bool>(key);
  } catch (const std::exception& e) {
    engine::Log::Error("The stored \"{}\" could not be read: {}", key, e.what());
  }
  co_return std::nullopt;
}

void StoredSwitch::Save(bool on) {
  if (!_saves) return;
  // Saves still running stay in the list, which owns their tasks; finished ones are dropped at the
  // next save.
  std::erase_if(_saving, [](const engine::Task<>& t) { return t.IsCompleted(); });
  _saving.push_back(_saves->SetAsync<bool>(_key, on));
  if (!_saving.back().IsFaulted()) return;
  try {
    _saving.back().Result();
  } catch (const std::exception& e) {
    engine::Log::Error("\"{}\" not saved: {}", _key, e.what());
  }
}
