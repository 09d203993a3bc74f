#pragma once
// A level: the root component of a level hierarchy, copied from a template by the level
// manager or placed in the scene. It takes the player over at the start of every run.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

class Player;
class Track;

class Level : public engine::Component, public engine::di::Injectable {
 public:
  enum class WinCon : std::int32_t { ReachWinningZone = 0, DefeatAllEnemies = 1 };

  void Inject(engine::di::Container& container) override;

  // The level manager hands the player over after copying (or starting) the level.
  void Init(Player* player);
  // Back to the start of the level for a new run.
  void Restart();

  // The track whose start point is nearest to the end of `currentTrack` (the first in
  // hierarchy order on a tie), or null when the level has no other track.
  Track* FindNextTrack(const Track& currentTrack) const;

  // The bus of this level, for its children.
  engine::di::SignalBus* Bus() const { return _bus; }

  static void Describe(engine::TypeBuilder<Level>& t) { t.Field("_winCon", &Level::_winCon); }

 private:
  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<Player> _player;
  WinCon _winCon = WinCon::ReachWinningZone;
};
