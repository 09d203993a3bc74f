#pragma once
// Asynchronous key-value saving of the player's progress. Values are stored as JSON text;
// a missing key reads as the type's default (0, false, empty).

#include <cstdint>
#include <string>

#include "engine/core/Task.h"
#include "framework/saves/SaveJson.h"

namespace Tavrin::Services::Saves {

class ISaveManager {
 public:
  virtual ~ISaveManager() = default;

  template <class T>
  engine::Task<T> GetAsync(std::string key) {
    const std::string text = co_await GetTextAsync(key);
    co_return SaveJson<T>::Read(key, text);
  }

  template <class T>
  engine::Task<> SetAsync(std::string key, T value) {
    // NOLINTNEXTLINE(bugprone-use-after-move): the check misreads the coroutine's lowered co_await
    co_await SetTextAsync(std::move(key), SaveJson<T>::Write(value));
  }

 protected:
  // The stored text of a key, empty when the key is missing.
  virtual engine::Task<std::string> GetTextAsync(std::string key) = 0;
  virtual engine::Task<> SetTextAsync(std::string key, std::string json) = 0;
};

}  // namespace Tavrin::Services::Saves
