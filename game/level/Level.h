#pragma once
// A level: the root component of a level hierarchy, copied from a template by the level
// manager or placed in the scene. It takes the player over at the start of every run, finds
// the track after another, wins the level when its last enemy dies (where it is won that
// way) and puts everything in it back to the start on a restart. Its children are found by
// searching its hierarchy (active objects only); nothing registers itself with the level.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

namespace engine {
class Transform;
}

class BossTPPoint;
class Enemy;
class GunKeeper;
class Player;
class Track;

class Level : public engine::Component, public engine::di::Injectable {
 public:
  enum class WinCon : std::int32_t { ReachWinningZone = 0, DefeatAllEnemies = 1 };

  static constexpr const char* kNoWinningZone = "There is no winning zone attached to level ";

  void Inject(engine::di::Container& container) override;

  // The level manager hands the player over after copying (or starting) the level.
  void Init(Player* player);
  // Back to the start of the level for a new run: the player, every enemy, zone, camera
  // trigger and teleport point.
  void Restart();

  // The track whose start point is nearest to the end of `currentTrack` (the first in
  // hierarchy order on a tie), or null when the level has no other track.
  Track* FindNextTrack(const Track& currentTrack) const;
  // The same among the tracks still ahead on the runner's way: those in `behind` (the ones run
  // since the run began) are never chosen, so the last track ends the run instead of leading
  // back into an earlier one.
  Track* FindNextTrack(const Track& currentTrack, const std::vector<const Track*>& behind) const;
  // The teleport point not yet passed whose height is nearest to `currentPos`'s, or null.
  BossTPPoint* FindNextPoint(const engine::Transform& currentPos) const;

  // Handler of the enemies' Died event in a level won by defeating them all.
  void EnemyDiedHandler(GunKeeper& enemy);
  // A duel won without a kill (the testers' key). Where the level is won by defeating every
  // enemy, an enemy with no duel of its own left in this run counts as defeated, so that such
  // a win leaves the level winnable; its death later does not count it a second time.
  void DuelWonWithoutKill(Enemy& enemy);
  // A duel against `enemy` won by a hit that left it standing.
  void DuelWon(Enemy& enemy);

  // Computed on every read, in hierarchy order.
  std::vector<Track*> Tracks() const;
  std::vector<BossTPPoint*> BossTPPoints() const;
  std::vector<Enemy*> Enemies() const;

  // The bus of this level, for its children.
  engine::di::SignalBus* Bus() const { return _bus; }
  ::Player* CurrentPlayer() const { return _player.Get(); }
  WinCon GetWinCon() const { return _winCon; }
  Track* FirstTrack() const { return _firstTrack.Get(); }
  std::size_t DefeatedCount() const { return _defeatedEnemies.size(); }

  // Level data and collaborators, for levels built in code where no container injects them.
  void SetFirstTrack(Track* track);
  void SetBus(engine::di::SignalBus* bus) { _bus = bus; }
  void SetWinCon(WinCon winCon) { _winCon = winCon; }

  static void Describe(engine::TypeBuilder<Level>& t);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void PlacePlayer(::Player& player);
  void CountDefeated(Enemy* enemy);
  void ConcedeAfterLastDuel(Enemy& enemy);

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<Track> _firstTrack;
  engine::Handle<::Player> _player;
  std::vector<engine::Handle<Enemy>> _enemies;
  std::vector<engine::Handle<Enemy>> _defeatedEnemies;
  std::vector<engine::Handle<Enemy>> _concededEnemies;   // counted by a win without a kill
  std::vector<engine::Handle<Enemy>> _testerWonEnemies;  // with a duel the tester won
  WinCon _winCon = WinCon::ReachWinningZone;
};
