#include "game/camera/VerticalCameraAnchor.h"

#include "game/movement/Player.h"

void VerticalCameraAnchor::Init(Player& player) { _player = &player; }
