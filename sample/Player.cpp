#include "sample/Player.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace TavrinDemo {

void Player::OnCreate() {
  _rigidbody = GetComponent<engine::Rigidbody2D>();
  if (!_rigidbody) engine::Log::Error("TavrinDemo.Player {}: the object must carry a Rigidbody2D", gameObject().Name());
}

void Player::OnFrame() {
  const engine::Input& input = world().input();
  if (input.GetKeyDown(engine::Key::Space) || input.PointerWentDown()) Jump();
}

void Player::Jump() {
  if (engine::Rigidbody2D* rb = _rigidbody.Get()) rb->AddImpulse(glm::vec2(0, 1) * jumpForce);
}

}  // namespace TavrinDemo
