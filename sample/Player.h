#pragma once
// The sample's player: a ball on a dynamic 2D body that jumps once for every press of the
// space key, or every tap on the playfield on a phone (a tap on a button is the button's).
// Holding the key does not repeat the jump.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/physics2d/Rigidbody2D.h"

namespace TavrinDemo {

class Player : public engine::Component {
 public:
  float jumpForce = 5;

  void Jump();

  static void Describe(engine::TypeBuilder<Player>& t) { t.Field("jumpForce", &Player::jumpForce); }

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  engine::Handle<engine::Rigidbody2D> _rigidbody;
};

}  // namespace TavrinDemo
