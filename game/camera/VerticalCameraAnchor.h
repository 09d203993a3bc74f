#pragma once
// The point the vertical camera view looks at. Its following of the runner comes with the
// rest of the camera.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

class Player;

class VerticalCameraAnchor : public engine::Component {
 public:
  // The level sets the runner on every anchor among its children at load.
  void Init(Player& player);
  Player* CurrentPlayer() const { return _player.Get(); }

  static void Describe(engine::TypeBuilder<VerticalCameraAnchor>&) {}

 private:
  engine::Handle<Player> _player;
};
