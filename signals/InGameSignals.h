/*
 * Defines the sample game's two messages: a score gain, whose amount the sender must give, and an
 * obstacle hit, which carries nothing but its type.
 */
#pragma once
// Signals of the sample game.

#include <cstdint>

#include "signals/ILoggableSignal.h"

namespace TavrinDemo::Signals::InGame {

class ScoreIncreasedSignal : public Tavrin::Signals::ILoggableSignal {
 public:
  explicit ScoreIncreasedSignal(std::int32_t amount) : _amount(amount) {}
  std::int32_t Amount() const { return _amount; }
  void SetAmount(std::int32_t amount) { _amount = amount; }

 private:
  std::int32_t _amount;
};

class ObstacleHitSignal : public Tavrin::Signals::ILoggableSignal {};

}  // namespace TavrinDemo::Signals::InGame
