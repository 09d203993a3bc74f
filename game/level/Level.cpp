#include "game/level/Level.h"

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "game/movement/Player.h"
#include "game/movement/Track.h"

void Level::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void Level::Init(Player* player) {
  _player = player;
  if (player) player->ResetOnLevelStart();
}

void Level::Restart() {
  if (Player* p = _player.Get()) p->ResetOnLevelStart();
}

Track* Level::FindNextTrack(const Track& currentTrack) const {
  const engine::GameObject* end = currentTrack.EndPoint();
  if (!end) return nullptr;
  const glm::vec3 from = end->transform().Position();
  Track* best = nullptr;
  float bestDistance = 0;
  for (Track* t : gameObject().GetComponentsInChildren<Track>()) {
    if (t == &currentTrack || !t->StartPoint()) continue;
    const glm::vec3 d = t->StartPoint()->transform().Position() - from;
    const float distance = glm::dot(d, d);
    if (!best || distance < bestDistance) {
      best = t;
      bestDistance = distance;
    }
  }
  return best;
}
