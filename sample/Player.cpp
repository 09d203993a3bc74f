#include "sample/Player.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "sample/GameController.h"

namespace TavrinDemo {

void Player::OnCreate() {
  _rigidbody = GetComponent<engine::Rigidbody2D>();
  if (!_rigidbody) engine::Log::Error("TavrinDemo.Player {}: the object must carry a Rigidbody2D", gameObject().Name());
}

namespace {

// A press on the playfield itself: not on a button or a screen over it.
bool PressedPlayfield(engine::World& world) {
  const engine::UiSystem* ui = world.GetSystem<engine::UiSystem>();
  for (const engine::PointerEvent& e : world.input().PointerEvents()) {
    if (e.kind != engine::PointerEvent::Kind::Down) continue;
    if (!ui) return true;
    // Pointer positions run down from the top; the user interface's up from the bottom.
    if (!ui->Raycast(world, {e.position.x, ui->ScreenSize().y - e.position.y})) return true;
  }
  return false;
}

}  // namespace

void Player::OnFrame() {
  if (world().input().GetKeyDown(engine::Key::Space) || PressedPlayfield(world())) Jump();
}

void Player::Jump() {
  for (engine::GameObject* root : world().RootObjects())
    if (GameController* game = root->GetComponentInChildren<GameController>(); game && game->WaitingForFirstJump()) {
      game->FirstJump();
      break;
    }
  if (engine::Rigidbody2D* rb = _rigidbody.Get()) rb->AddImpulse(glm::vec2(0, 1) * jumpForce);
}

}  // namespace TavrinDemo
