/*
 * Boils the state of a play down to one 32-bit number by feeding the runner, the enemies and the
 * bullets into a running hash in a fixed order. Recording and playback have to add the same values
 * in the same order, so a change to either makes earlier replays fail their checks.
 */
#include "app/ReplayStateHash.h"

#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/animation/Animator.h"
#include "game/enemies/Boss.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/Bullet.h"

namespace app {

namespace {

// FNV-1a, 32 bits: a replay keeps one every 50 frames, so it must be small.
class Hash {
 public:
  // Takes the eight bytes lowest first by shifting, so the result does not depend on the machine's
  // byte order.
  void Add(std::int64_t v) {
    for (int i = 0; i < 8; ++i) {
      _h ^= static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff);
      _h *= 16777619u;
    }
  }
  // Rounds to the nearest centimetre: 1.234 m adds 123 and -0.567 m adds -57.
  void Centimetres(float metres) { Add(static_cast<std::int64_t>(std::lround(static_cast<double>(metres) * 100.0))); }
  void Place(const engine::Transform& t) {
    const glm::vec3 p = t.Position();
    Centimetres(p.x);
    Centimetres(p.y);
    Centimetres(p.z);
  }
  std::uint32_t Value() const { return _h; }

 private:
  std::uint32_t _h = 2166136261u;
};

}  // namespace

std::uint32_t PlayStateHash::operator()(const engine::World& world, const LevelManager& manager) {
  Hash h;
  if (const Player* runner = manager.Player()) {
    h.Place(runner->transform());
    h.Centimetres(runner->CurrentSpeed());
    h.Add(runner->IsDead());
  }
  Level* level = manager.CurrentLevel();
  if (level != _level.Get()) {
    _level = level;
    _enemies.clear();
    if (level)
      for (Enemy* e : level->gameObject().GetComponentsInChildren<Enemy>(true)) _enemies.emplace_back(e);
  }
  h.Add(static_cast<std::int64_t>(_enemies.size()));
  for (const engine::Handle<Enemy>& handle : _enemies) {
    const Enemy* e = handle.Get();
    // A destroyed enemy stays in the list as an empty handle and adds a 0, so its loss changes the
    // hash and the others keep their places.
    h.Add(e != nullptr);
    if (!e) continue;
    h.Place(e->transform());
    h.Add(e->Dead());
    if (const auto* boss = dynamic_cast<const Boss*>(e)) h.Add(boss->CurrentHP());
  }
  // Bullets fly as objects of their own, the component on the object itself.
  std::int64_t bullets = 0;
  // The member vector is filled again at each call, which saves allocating a new one.
  world.RootObjects(_roots);
  for (const engine::GameObject* root : _roots)
    if (const Bullet* b = root->GetComponent<Bullet>()) {
      ++bullets;
      h.Place(b->transform());
    }
  h.Add(bullets);
  return h.Value();
}

void StartRunnerAnimationOver(const LevelManager& manager) {
  if (const Player* runner = manager.Player())
    if (engine::Animator* animator = runner->GetAnimator()) animator->Restart();
}

}  // namespace app
