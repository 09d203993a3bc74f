#include "game/level/Level.h"

#include "game/movement/Player.h"

void Level::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void Level::Init(Player* player) {
  _player = player;
  if (player) player->ResetOnLevelStart();
}

void Level::Restart() {
  if (Player* p = _player.Get()) p->ResetOnLevelStart();
}
