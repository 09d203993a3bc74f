#pragma once
// What a person playing sees of the game scene and where a finger lands on it: which screen is
// open, where a button sits, whether a duel is on and what the laser lies on. Used by the
// headless bot and by the tests that play the game through its screens.

#include <optional>
#include <string>

#include <glm/vec2.hpp>

namespace engine {
class GameObject;
class World;
}  // namespace engine
namespace Tavrin::UI {
class CanvasScreen;
}
class Enemy;
class LevelManager;
class Player;
class ShootingZone;

namespace app {

// The screens both bots find by the names of their objects.
inline constexpr const char* kConsentScreen = "Consent screen";
inline constexpr const char* kInventoryScreen = "Inventory screen";
inline constexpr const char* kWinScreen = "Win screen";
inline constexpr const char* kLostScreen = "Lost screen";

// A press and release at a screen point (pixels, y up), routed by the next frame. The window
// reports pointers from the top left.
void QueueTap(engine::World& world, glm::vec2 at);
// The middle of the screen, where the tap area lies clear of every other widget in play.
glm::vec2 ScreenMiddle(engine::World& world);

// The first object of that name at or under `root` (null for no root).
engine::GameObject* Descendant(engine::GameObject* root, const std::string& name);
// The screen on the active object of that name ("Win screen"), or null.
Tavrin::UI::CanvasScreen* FindScreen(const engine::World& world, const std::string& name);
bool ScreenOpen(const engine::World& world, const std::string& name);
// The middle of a widget on the screen, or nothing when it has no place on the screen.
std::optional<glm::vec2> WidgetCentre(const engine::GameObject& widget);
// The middle of the named button of an open screen; nothing when the screen is closed or
// has no such button on it.
std::optional<glm::vec2> ButtonOn(const engine::World& world, const std::string& screen, const std::string& button);
std::optional<glm::vec2> ButtonOn(const Tavrin::UI::CanvasScreen& screen, const std::string& button);

// The zone of the duel being fought in the current level, or null (the zone of a duel lost in
// an earlier run may still hold the runner).
ShootingZone* DuelZone(const LevelManager& manager);
// The runner's gun sways in a duel: a tap now fires at what the laser shows.
bool DuelSwinging(const LevelManager& manager);
// What the laser shows: the enemy whose collider the muzzle's line meets first, or null; and
// whether that collider is its head. Taken from the muzzle as it is drawn this frame, which is
// where a tap now fires (the beam's own length was measured a physics step earlier).
Enemy* LaserEnemy(const engine::World& world, const Player& runner, bool* onHead = nullptr);
// How far the laser's line passes from the enemy's middle.
float LaserMissDistance(const Player& runner, const Enemy& enemy);

}  // namespace app
