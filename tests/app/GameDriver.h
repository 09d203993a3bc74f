#pragma once
// Plays the shipped game scene as a person does: presses on the screen go through the input
// queue and the user interface's pointer routing, at the buttons of the screens that are open
// (consent, inventory, win, lost, pause, menu, settings); a duel's shot is a press on the tap
// area at the moment the laser lies on the enemy (or, for a deliberate miss, far from it).

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>

#include "app/Bootstrap.h"
#include "app/GameStart.h"
#include "app/PlayView.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "framework/ui/CanvasScreen.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/Enemy.h"
#include "game/inventory/InventoryItemCell.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunSwinger.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

class GameDriver {
 public:
  explicit GameDriver(testing_support::TestWorld& world, std::shared_ptr<engine::PreferenceStore> store)
      : _world(world), _ctx(app::Bootstrap(world, std::move(store))) {
    engine::Random::Seed(11);
    _ui = &engine::InstallUi(world);
    app::StartGame(world, SWAYSHOT_SOURCE_DIR "/assets");
  }

  engine::di::Context& Context() const { return _ctx; }
  LevelManager& Manager() const { return _ctx.container().Resolve<LevelManager>(); }
  Player& Runner() const {
    Player* p = Manager().Player();
    if (!p) throw std::runtime_error("the level manager has no runner");
    return *p;
  }

  engine::GameObject& Object(const char* name) const {
    engine::GameObject* o = _world.Find(name);
    if (!o) throw std::runtime_error(std::string("no object ") + name);
    return *o;
  }
  bool Shown(const char* name) const {
    engine::GameObject* o = _world.Find(name);
    return o && o->ActiveInHierarchy();
  }

  // A press and release at a screen point (pixels, y up), routed in the next frame. The
  // window reports pointers from the top left.
  void Tap(glm::vec2 at) {
    app::QueueTap(_world, at);
    _world.Frame();
  }
  // A press in the middle of a widget on the screen.
  void TapOn(const char* name) {
    auto* rect = Object(name).GetComponent<engine::RectTransform>();
    if (!rect) throw std::runtime_error(std::string(name) + " is not on the screen");
    const engine::UiRect r = rect->ScreenRect();
    Tap(r.Center());
  }
  // The tap area covers the screen; in play its middle is clear of every other widget.
  void TapScreen() { Tap(_ui->ScreenSize() * 0.5f); }

  // A screen of the scene by its object's name ("Win screen"), open or not.
  Tavrin::UI::CanvasScreen& Screen(const char* name) const {
    auto* screen = Object(name).GetComponent<Tavrin::UI::CanvasScreen>();
    if (!screen) throw std::runtime_error(std::string(name) + " is not a screen");
    return *screen;
  }
  bool Open(const char* screen) const { return Screen(screen).IsOpened(); }
  // The first object of that name on a screen (several screens have a "Menu button").
  engine::GameObject& On(const char* screen, const char* name) const {
    engine::GameObject* found = Descendant(&Screen(screen).gameObject(), name);
    if (!found) throw std::runtime_error(std::string(screen) + " has no " + name);
    return *found;
  }
  // A press at the middle of a button of an open screen. Whatever the pointer lands on takes
  // it, so a button hidden under another screen is not pressed.
  void Press(const char* screen, const char* button) {
    if (!Open(screen)) throw std::runtime_error(std::string(screen) + " is not open to press its " + button);
    Tap(Centre(On(screen, button)));
  }
  // The inventory's cell of the gun of that name.
  InventoryItemCell& GunCell(const std::string& gun) const {
    for (InventoryItemCell* cell : Screen("Inventory screen").gameObject().GetComponentsInChildren<InventoryItemCell>())
      if (cell->Equipable() && cell->Equipable()->GetName() == gun) return *cell;
    throw std::runtime_error("the inventory has no cell for " + gun);
  }
  void PressGun(const std::string& gun) { Tap(Centre(GunCell(gun).gameObject())); }

  // The first object of that name at or under `root` (null for no root).
  static engine::GameObject* Descendant(engine::GameObject* root, const char* name) { return app::Descendant(root, name); }

  // A press at the middle of one of the testers' level tools ("Debug toggle", "Win button").
  void PressTool(const char* name) {
    engine::GameObject* tool = Descendant(&Object("Level debug tools"), name);
    if (!tool || !tool->ActiveInHierarchy()) throw std::runtime_error(std::string("the level tools show no ") + name);
    Tap(Centre(*tool));
  }

  // The way into a level on a fresh install: agree to the terms, choose the gun, play.
  void AgreeToTerms() { Press("Consent screen", "Agree button"); }
  void Play(const std::string& gun = "Pistol") {
    PressGun(gun);
    Press("Inventory screen", "Play button");
  }

  // Frames until `done` holds (true) or `seconds` of game time have passed (false).
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / TestWorld::kStep); ++i) {
      if (done()) return true;
      _world.Frame();
    }
    return done();
  }

  // The zone of the duel being fought, or null.
  ShootingZone* DuelZone() const { return app::DuelZone(Manager()); }
  bool Swinging() const { return app::DuelSwinging(Manager()); }
  // What the laser shows, as a tap now would fire (see app/PlayView.h).
  Enemy* LaserEnemy(bool* onHead = nullptr) const { return app::LaserEnemy(_world, Runner(), onHead); }
  // How far the laser's line passes from the enemy's middle.
  float LaserMissDistance(const Enemy& enemy) const { return app::LaserMissDistance(Runner(), enemy); }

  enum class Aim { Anywhere, Head, Body };
  // Runs to the next duel and fires when the laser is on its enemy (on the part asked for).
  // Returns that enemy.
  Enemy* WinNextDuel(Aim aim = Aim::Anywhere, double seconds = 8) {
    if (!RunUntil([&] { return Swinging(); }, seconds)) return nullptr;
    Enemy* target = DuelZone()->TargetEnemy();
    // On him, and not just grazing his shoes: a shot that skims the bottom of his body can pass
    // under it (his middle is at his hips, his soles 1.2 below).
    const auto onTarget = [&] {
      bool head = false;
      if (LaserEnemy(&head) != target || LaserMissDistance(*target) > 1.0f) return false;
      return aim == Aim::Anywhere || head == (aim == Aim::Head);
    };
    if (!RunUntil(onTarget, 6)) return nullptr;  // a whole sway there and back is 4.8 s
    TapScreen();
    return target;
  }
  // Runs to the next duel and fires while the laser points well away from its enemy.
  Enemy* MissNextDuel(double seconds = 8) {
    if (!RunUntil([&] { return Swinging(); }, seconds)) return nullptr;
    Enemy* target = DuelZone()->TargetEnemy();
    // Clear of his body (the feet are 1.2 below his middle): a duel stands about 4.4 apart and
    // the sway reaches 30 degrees off, about 2.2 at most.
    if (!RunUntil([&] { return !LaserEnemy() && LaserMissDistance(*target) > 1.6f; }, 6)) return nullptr;
    TapScreen();
    return target;
  }

 private:
  glm::vec2 Centre(const engine::GameObject& o) const {
    auto* rect = o.GetComponent<engine::RectTransform>();
    if (!rect) throw std::runtime_error(o.Name() + " is not on the screen");
    return rect->ScreenRect().Center();
  }

  testing_support::TestWorld& _world;
  engine::di::Context& _ctx;
  engine::UiSystem* _ui = nullptr;
};

}  // namespace testing_support
