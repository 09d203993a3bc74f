/*
 * Sets up and restarts one level and counts its defeated enemies. OnCreate collects the enemies,
 * whose number is the goal; OnFirstFrame listens to their deaths when the level is won by
 * defeating them all. Deaths and duels won without a kill meet in CountDefeated, which broadcasts
 * WinSignal when the count reaches the goal. Init and Restart share PlacePlayer, and the Find
 * methods pick the nearest track start or boss point by searching the level anew.
 */
#include "game/level/Level.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/camera/CameraFollowing.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/camera/VerticalCameraAnchor.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/BossTPPoint.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyAppearingZone.h"
#include "game/level/WinningZone.h"
#include "game/movement/Player.h"
#include "game/movement/Track.h"
#include "signals/CommonSignals.h"

using TavrinDemo::Signals::Common::WinSignal;

void Level::Describe(engine::TypeBuilder<Level>& t) {
  t.Field("_firstTrack", &Level::_firstTrack).Field("_winCon", &Level::_winCon);
}

void Level::SetFirstTrack(Track* track) { _firstTrack = track; }

void Level::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void Level::OnCreate() {
  _enemies.clear();
  for (Enemy* e : gameObject().GetComponentsInChildren<Enemy>()) _enemies.emplace_back(e);
}

void Level::OnFirstFrame() {
  switch (_winCon) {
    case WinCon::DefeatAllEnemies:
      for (auto& e : _enemies)
        if (Enemy* enemy = e.Get()) enemy->Died.Subscribe(this, &Level::EnemyDiedHandler);
      break;
    case WinCon::ReachWinningZone:
      if (!gameObject().GetComponentInChildren<WinningZone>())
        engine::Log::Error(std::string(kNoWinningZone) + gameObject().Name());
      break;
  }
}

// The runner is reset first, then moved and attached; the camera comes last, so it is initialised
// with the runner already in place.
void Level::PlacePlayer(::Player& player) {
  player.ResetOnLevelStart();
  Track* first = _firstTrack.Get();
  if (!first) {
    engine::Log::Error("level '{}' has no first track: the runner stays where it is", gameObject().Name());
  } else {
    if (const engine::GameObject* start = first->StartPoint()) player.transform().SetPosition(start->transform().Position());
    player.AttachToTrack(*first);
  }
  if (CameraFollowing* camera = CameraFollowing::OfMainCamera(world())) camera->Init(player);
}

void Level::Init(::Player* player) {
  _player = player;
  if (!player) return;
  PlacePlayer(*player);
  for (VerticalCameraAnchor* anchor : gameObject().GetComponentsInChildren<VerticalCameraAnchor>()) anchor->Init(*player);
}

void Level::Restart() {
  if (::Player* p = _player.Get()) PlacePlayer(*p);
  // With three enemies a won run leaves three entries here. If they stayed, the next death would
  // make four, and the win, tested for equality, would not come again.
  _defeatedEnemies.clear();
  _concededEnemies.clear();
  _testerWonEnemies.clear();
  // Each search is made afresh: what is inactive now (an enemy that hid itself) is left alone.
  for (Enemy* e : gameObject().GetComponentsInChildren<Enemy>()) e->ResetOnLevelStart();
  for (ShootingZone* z : gameObject().GetComponentsInChildren<ShootingZone>()) z->ResetOnLevelStart();
  for (CameraSwitchingTrigger* t : gameObject().GetComponentsInChildren<CameraSwitchingTrigger>()) t->ResetOnLevelStart();
  // FindNextPoint skips passed points, so a restarted level would otherwise not offer the ones
  // already used.
  for (BossTPPoint* p : BossTPPoints()) p->SetPassed(false);
  for (EnemyAppearingZone* z : gameObject().GetComponentsInChildren<EnemyAppearingZone>()) z->ResetOnLevelStart();
}

void Level::EnemyDiedHandler(GunKeeper& enemy) {
  auto* e = dynamic_cast<Enemy*>(&enemy);
  // A conceded enemy is already in the count; its later death must not add it again.
  if (std::find(_concededEnemies.begin(), _concededEnemies.end(), e) != _concededEnemies.end()) return;
  CountDefeated(e);
}

// Reached only under DefeatAllEnemies: otherwise no death is subscribed to and
// ConcedeAfterLastDuel returns early. Without a bus the count goes on but no signal is sent.
void Level::CountDefeated(Enemy* enemy) {
  _defeatedEnemies.emplace_back(enemy);
  // Exactly as many: deaths counted after the win fire nothing more.
  if (_defeatedEnemies.size() == _enemies.size() && _bus) _bus->Broadcast<WinSignal>();
}

// The enemy is noted even when it cannot be conceded yet, because DuelWon looks it up after a
// later duel.
void Level::DuelWonWithoutKill(Enemy& enemy) {
  if (std::find(_testerWonEnemies.begin(), _testerWonEnemies.end(), &enemy) == _testerWonEnemies.end())
    _testerWonEnemies.emplace_back(&enemy);
  ConcedeAfterLastDuel(enemy);
}

void Level::DuelWon(Enemy& enemy) {
  // A boss whose earlier duels the tester won is left with hit points after its last duel.
  if (std::find(_testerWonEnemies.begin(), _testerWonEnemies.end(), &enemy) != _testerWonEnemies.end()) ConcedeAfterLastDuel(enemy);
}

// Counts a living enemy of the goal as defeated, at most once per run; a dead one comes in through
// its Died event instead. The zone of the duel just won must no longer be armed at the call, or
// the search below finds it and the enemy is not counted.
void Level::ConcedeAfterLastDuel(Enemy& enemy) {
  if (_winCon != WinCon::DefeatAllEnemies || enemy.Dead()) return;
  if (std::find(_enemies.begin(), _enemies.end(), &enemy) == _enemies.end()) return;
  if (std::find(_concededEnemies.begin(), _concededEnemies.end(), &enemy) != _concededEnemies.end()) return;
  // A boss fought duel after duel is defeated only when its last duel is won.
  for (ShootingZone* z : gameObject().GetComponentsInChildren<ShootingZone>())
    if (z->TargetEnemy() == &enemy && z->Armed()) return;
  _concededEnemies.emplace_back(&enemy);
  CountDefeated(&enemy);
}

std::vector<Track*> Level::Tracks() const { return gameObject().GetComponentsInChildren<Track>(); }
std::vector<BossTPPoint*> Level::BossTPPoints() const { return gameObject().GetComponentsInChildren<BossTPPoint>(); }
std::vector<Enemy*> Level::Enemies() const { return gameObject().GetComponentsInChildren<Enemy>(); }

Track* Level::FindNextTrack(const Track& currentTrack) const { return FindNextTrack(currentTrack, {}); }

// Measures from the end of currentTrack to the start of each candidate. Null when the track has no
// end or no candidate is left.
Track* Level::FindNextTrack(const Track& currentTrack, const std::vector<const Track*>& behind) const {
  const engine::GameObject* end = currentTrack.EndPoint();
  if (!end) return nullptr;
  const glm::vec3 from = end->transform().Position();
  Track* best = nullptr;
  float bestDistance = 0;
  for (Track* t : Tracks()) {
    if (t == &currentTrack || !t->StartPoint()) continue;
    if (std::find(behind.begin(), behind.end(), t) != behind.end()) continue;
    const glm::vec3 d = t->StartPoint()->transform().Position() - from;
    // The squared distance gives the same order without a square root: offsets (0, 0, 2) and (3,
    // 0, 0) compare as 4 and 9. On a tie the first one found stays.
    const float distance = glm::dot(d, d);
    if (!best || distance < bestDistance) {
      best = t;
      bestDistance = distance;
    }
  }
  return best;
}

// Only height counts: from y 5, a point at 4 wins over one at 7, whatever their x and z. The
// chosen point is not marked as passed here. Null when none is left.
BossTPPoint* Level::FindNextPoint(const engine::Transform& currentPos) const {
  const float height = currentPos.Position().y;
  BossTPPoint* best = nullptr;
  float bestDifference = 0;
  for (BossTPPoint* p : BossTPPoints()) {
    if (p->Passed()) continue;
    const float difference = std::fabs(p->transform().Position().y - height);
    if (!best || difference < bestDifference) {
      best = p;
      bestDifference = difference;
    }
  }
  return best;
}
