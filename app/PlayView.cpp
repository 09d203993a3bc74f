/*
 * Reads the state of the running game from the live world, and turns a chosen point into a pointer
 * press. The screen lookups build on each other: a screen is found by object name, checked to be
 * open and searched for a named descendant, whose centre can go straight to QueueTap. The duel
 * helpers go from the level manager to the runner's gun and its swinger, while the laser ones work
 * from the gun's muzzle. A missing link ends the screen, duel and laser enemy lookups with null,
 * false or no point; LaserMissDistance expects a gun with a spawn point.
 */
#include "app/PlayView.h"

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "framework/ui/CanvasScreen.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunConfig.h"
#include "game/weapons/GunSwinger.h"

namespace app {

void QueueTap(engine::World& world, glm::vec2 at) {
  const auto* ui = world.GetSystem<engine::UiSystem>();
  const float height = ui ? ui->ScreenSize().y : 0.0f;
  // Flips y: on a screen 800 pixels high, a point 100 above the bottom becomes 700 below the top.
  const glm::vec2 window{at.x, height - at.y};
  world.input().PointerDown(window);
  world.input().PointerUp(window);
}

glm::vec2 ScreenMiddle(engine::World& world) {
  const auto* ui = world.GetSystem<engine::UiSystem>();
  return ui ? ui->ScreenSize() * 0.5f : glm::vec2(0);
}

engine::GameObject* Descendant(engine::GameObject* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->Name() == name) return root;
  // Depth first: a match deep under an earlier child wins over one directly under a later child.
  for (engine::Transform* child : root->transform().Children())
    if (engine::GameObject* g = Descendant(&child->gameObject(), name)) return g;
  return nullptr;
}

Tavrin::UI::CanvasScreen* FindScreen(const engine::World& world, const std::string& name) {
  engine::GameObject* o = world.Find(name);
  return o ? o->GetComponent<Tavrin::UI::CanvasScreen>() : nullptr;
}

bool ScreenOpen(const engine::World& world, const std::string& name) {
  const Tavrin::UI::CanvasScreen* screen = FindScreen(world, name);
  return screen && screen->IsOpened();
}

std::optional<glm::vec2> WidgetCentre(const engine::GameObject& widget) {
  const auto* rect = widget.GetComponent<engine::RectTransform>();
  // A widget switched off through a parent still has a rectangle, so the whole hierarchy is asked.
  if (!rect || !widget.ActiveInHierarchy()) return std::nullopt;
  return rect->ScreenRect().Center();
}

std::optional<glm::vec2> ButtonOn(const engine::World& world, const std::string& screen, const std::string& button) {
  const Tavrin::UI::CanvasScreen* s = FindScreen(world, screen);
  return s ? ButtonOn(*s, button) : std::nullopt;
}

std::optional<glm::vec2> ButtonOn(const Tavrin::UI::CanvasScreen& screen, const std::string& button) {
  if (!screen.IsOpened()) return std::nullopt;
  const engine::GameObject* b = Descendant(&screen.gameObject(), button);
  return b ? WidgetCentre(*b) : std::nullopt;
}

ShootingZone* DuelZone(const LevelManager& manager) {
  Level* level = manager.CurrentLevel();
  if (!level) return nullptr;
  // A lost duel keeps its zone holding the runner until the runner enters it again, so the
  // duel being fought is the one whose enemy the gun sways at.
  const Player* runner = manager.Player();
  const GunSwinger* swinger = runner ? runner->GunSwinger() : nullptr;
  const engine::Transform* aimedAt = swinger ? swinger->Target() : nullptr;
  ShootingZone* first = nullptr;
  for (ShootingZone* z : level->gameObject().GetComponentsInChildren<ShootingZone>()) {
    if (!z->CurrentPlayer()) continue;
    const Enemy* enemy = z->TargetEnemy();
    if (aimedAt && enemy && &enemy->transform() == aimedAt) return z;
    // The fallback for when the gun has no target, or no occupied zone has the targeted enemy.
    if (!first) first = z;
  }
  return first;
}

bool DuelSwinging(const LevelManager& manager) {
  const Player* runner = manager.Player();
  const GunSwinger* swinger = runner ? runner->GunSwinger() : nullptr;
  // Swaying alone is not enough: a zone of the current level must hold a player too.
  return swinger && swinger->InSwinging() && DuelZone(manager);
}

Enemy* LaserEnemy(const engine::World& world, const Player& runner, bool* onHead) {
  // Cleared up front, so that each early return leaves the flag false and not at the caller's old
  // value.
  if (onHead) *onHead = false;
  const Gun* gun = runner.Gun();
  const engine::GameObject* muzzle = gun ? gun->SpawnPoint() : nullptr;
  const auto* physics = world.GetSystem<engine::PhysicsWorld>();
  if (!muzzle || !physics || !gun->Config()) return nullptr;
  engine::RaycastHit hit;
  const engine::Transform& t = muzzle->transform();
  if (!physics->Raycast(t.Position(), t.Forward(), gun->Config()->maxLaserDistance, &hit) || !hit.collider) return nullptr;
  // The collider may sit on a child of the enemy, so the search goes up through the parents. A hit
  // on something with no enemy above it gives null, even if an enemy stands behind it.
  Enemy* enemy = hit.collider->gameObject().GetComponentInParent<Enemy>();
  if (onHead) *onHead = enemy && hit.collider == enemy->HeadCollider();
  return enemy;
}

float LaserMissDistance(const Player& runner, const Enemy& enemy) {
  const engine::Transform& t = runner.Gun()->SpawnPoint()->transform();
  const glm::vec3 to = enemy.transform().Position() - t.Position();
  // Takes away the part of the offset that runs along the forward direction, leaving the part at
  // right angles to it: with forward (0, 0, 1) and an offset of (3, 4, 10), (3, 4, 0) remains and
  // the distance is 5. This counts on a forward of unit length.
  return glm::length(to - t.Forward() * glm::dot(to, t.Forward()));
}

}  // namespace app
