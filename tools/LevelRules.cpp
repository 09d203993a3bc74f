/*
 * Checks a level template for whatever would keep it from being played to its end, and collects
 * the problems in a list instead of stopping at the first. ValidateLevelFile runs the general
 * asset validation, loads the template and hands it to CheckLevelRules; each stage is reached only
 * when the one before it succeeded. CheckLevelRules makes a LevelCheck for a single run, whose
 * passes over tracks, duels, winning, bosses and footing append to one shared list. The passes do
 * not use each other's results, so their order decides only the order of the problems.
 */
#include "tools/LevelRules.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "app/LevelSight.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Validation.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/Boss.h"
#include "game/enemies/BossTPPoint.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyAppearingZone.h"
#include "game/level/Level.h"
#include "game/level/WinningZone.h"
#include "game/movement/Jumpsuite.h"
#include "game/movement/SplineTrack.h"
#include "game/movement/Track.h"

namespace tools {

namespace {

// Holds references to the file name, root and level, which must outlive it. It is good for one
// run, since Run moves the list of problems out.
class LevelCheck {
 public:
  LevelCheck(const std::string& file, const engine::GameObject& root, const Level& level)
      : _file(file), _root(root), _level(level) {}

  std::vector<engine::AssetProblem> Run() {
    Tracks();
    Zones();
    WinCondition();
    Bosses();
    Standing();
    return std::move(_problems);
  }

 private:
  // "Rooftops/Boss zone 2": the object's names from the level's root down.
  std::string PathOf(const engine::GameObject& o) const {
    std::string path = o.Name();
    // Climbs from the object and puts each parent's name in front, stopping once the level's root
    // has been added. For the root itself the loop does not run and the path is just its name.
    for (const engine::Transform* t = o.transform().Parent(); t && &o != &_root; t = t->Parent()) {
      path = t->gameObject().Name() + "/" + path;
      if (&t->gameObject() == &_root) break;
    }
    return path;
  }
  void Add(const engine::GameObject& o, std::string message) { _problems.push_back({_file, PathOf(o), std::move(message)}); }
  static std::string Quoted(const engine::GameObject& o) { return "'" + o.Name() + "'"; }

  void Tracks() {
    const std::vector<Track*> tracks = _level.Tracks();
    for (const Track* t : tracks) {
      if (!t->StartPoint()) Add(t->gameObject(), "Track._startPoint is not set: expected the object where the track begins");
      if (!t->EndPoint()) Add(t->gameObject(), "Track._endPoint is not set: expected the object where the track ends");
    }
    Track* first = _level.FirstTrack();
    // Without a first track there is no way to follow, so one problem is reported here instead of
    // calling every track unreachable.
    if (!first) {
      Add(_root, "Level._firstTrack is not set: expected the track the runner starts on");
      return;
    }
    if (std::find(tracks.begin(), tracks.end(), first) == tracks.end()) {
      Add(first->gameObject(), "is the level's first track but is switched off: expected an active track");
      return;
    }
    // The runner's way: from each track to the one whose start lies nearest its end.
    std::vector<const Track*> way;
    // The walk ends when there is no next track or when the next one is already on the way. Tracks
    // that lead A, B, C and back to B give the way A, B, C; without the second test the loop would
    // never end.
    for (const Track* t = first; t && std::find(way.begin(), way.end(), t) == way.end(); t = _level.FindNextTrack(*t))
      way.push_back(t);
    std::string chain;
    for (const Track* t : way) chain += (chain.empty() ? "" : " -> ") + Quoted(t->gameObject());
    for (const Track* t : tracks) {
      // A track off the way is reported only as unreached. Its type matters only once the runner
      // can get to it.
      if (std::find(way.begin(), way.end(), t) == way.end()) {
        Add(t->gameObject(), "is never reached: expected every track on the runner's way, which runs " + chain +
                                 " (each track leads to the one whose start point is nearest its end)");
      } else if (!dynamic_cast<const SplineTrack*>(t)) {
        Add(t->gameObject(), "is on the runner's way but is not a SplineTrack: expected a track that can carry the runner");
      }
    }
  }

  // An enemy may start switched off as long as some appearing zone has it as its target.
  bool ShownByAppearingZone(const Enemy& enemy) const {
    for (const EnemyAppearingZone* z : _root.GetComponentsInChildren<EnemyAppearingZone>())
      if (z->TargetEnemy() == &enemy) return true;
    return false;
  }

  void Zones() {
    // Several zones may share one enemy, as with a boss that has a duel for every hit. Its state
    // and layers are checked once, and the messages then name the first zone found for it.
    std::set<const Enemy*> checked;
    for (const ShootingZone* zone : _root.GetComponentsInChildren<ShootingZone>()) {
      const Enemy* enemy = zone->TargetEnemy();
      if (!enemy) {
        Add(zone->gameObject(), "ShootingZone._targetEnemy is not set: expected the enemy of the duel");
        continue;
      }
      if (!checked.insert(enemy).second) continue;
      const engine::GameObject& e = enemy->gameObject();
      if (!e.ActiveInHierarchy() && !ShownByAppearingZone(*enemy))
        Add(e, "is the enemy of " + Quoted(zone->gameObject()) +
                   " but is switched off and no appearing zone shows it: expected an enemy present for the duel");
      // The enemy itself and every collider it is hit through.
      std::vector<const engine::GameObject*> parts{&e};
      // The enemy's own object is already in the list, so a collider on it does not add it a
      // second time.
      for (const engine::Collider* c : e.GetComponentsInChildren<engine::Collider>(true))
        if (&c->gameObject() != &e) parts.push_back(&c->gameObject());
      for (const engine::GameObject* part : parts)
        if (part->Layer() != Enemy::kEnemyLayer)
          Add(*part, fmt::format("is on layer {}: expected the enemy layer ({}), as the enemy of {}", part->Layer(),
                                 Enemy::kEnemyLayer, Quoted(zone->gameObject())));
    }
  }

  bool IsDuelEnemy(const Enemy& enemy) const { return DuelsAgainst(enemy) > 0; }
  // Each comparison adds 0 or 1, so a boss targeted by three zones gives 3. The win condition
  // needs only one duel for each enemy, while Bosses compares the full number with the hit points.
  int DuelsAgainst(const Enemy& enemy) const {
    int n = 0;
    for (const ShootingZone* zone : _root.GetComponentsInChildren<ShootingZone>()) n += zone->TargetEnemy() == &enemy;
    return n;
  }

  void WinCondition() {
    switch (_level.GetWinCon()) {
      case Level::WinCon::ReachWinningZone: {
        const std::vector<WinningZone*> zones = _root.GetComponentsInChildren<WinningZone>();
        if (zones.empty())
          Add(_root,
              "is won by reaching a winning zone (Level._winCon 0) but holds no active WinningZone: expected one on the runner's "
              "way");
        for (const WinningZone* z : zones) {
          const auto colliders = z->gameObject().GetComponents<engine::Collider>();
          // none_of is true for an empty list, so a zone with no collider at all is reported as
          // well.
          if (std::none_of(colliders.begin(), colliders.end(), [](const engine::Collider* c) { return c->IsTrigger(); }))
            Add(z->gameObject(), "is a WinningZone without a trigger collider: expected one for the runner to enter");
        }
        break;
      }
      case Level::WinCon::DefeatAllEnemies: {
        const std::vector<Enemy*> enemies = _level.Enemies();
        if (enemies.empty())
          Add(_root, "is won by defeating all its enemies (Level._winCon 1) but holds no active Enemy: expected at least one");
        for (const Enemy* e : enemies)
          if (!IsDuelEnemy(*e))
            Add(e->gameObject(),
                "is the enemy of no shooting zone: expected a duel against every enemy of a level won by defeating them all");
        break;
      }
    }
  }

  void Bosses() {
    for (const Boss* boss : _root.GetComponentsInChildren<Boss>(true)) {
      const engine::GameObject& b = boss->gameObject();
      const std::int32_t hp = boss->MaxHP();
      if (hp < 1) {
        // With no hit points the counts of points and duels below would have nothing to be
        // measured against, so this boss is left at that.
        Add(b, fmt::format("Boss._startHP is {}: expected at least 1", hp));
        continue;
      }
      const auto& points = boss->TPPoints();
      // Counts only the filled slots. Three slots with one empty give 2, which is enough for 3 hit
      // points, though the empty slot is still reported on its own.
      std::int32_t set = 0;
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].Get())
          ++set;
        else
          Add(b, fmt::format("Boss._bossTpPoints[{}] is not set: expected a teleport point", i));
      }
      // A hit takes at least one point, so every hit but the last may leave the boss standing.
      if (set < hp - 1)
        Add(b, fmt::format("has {} teleport point(s) for {} hit points: expected at least {}, one for every hit it can survive",
                           set, hp, hp - 1));
      const int duels = DuelsAgainst(*boss);
      if (duels < hp)
        Add(b, fmt::format(
                   "is the enemy of {} shooting zone(s) for {} hit points: expected at least {}, a duel for every hit it can take",
                   duels, hp, hp));
    }
  }

  // Every enemy but a flying one stands on something the level draws, a boss at each of its
  // teleport points too.
  void Standing() {
    // Enemies with a Jumpsuite are the flying ones and are skipped, since nothing has to be under
    // them.
    for (const Enemy* enemy : _root.GetComponentsInChildren<Enemy>(true)) {
      const engine::GameObject& e = enemy->gameObject();
      if (e.GetComponentInChildren<Jumpsuite>(true)) continue;
      const std::vector<const engine::MeshRenderer*> ground = app::SceneryShapes(_root, {&e}, true);
      // The height of the enemy's position above its feet. With the position at y 5.0 and the feet
      // at 4.1 it is 0.9, so a teleport point at y 8.0 is tested from 7.1. This takes the boss to
      // keep the same pose at every point.
      const glm::vec3 below(0, e.transform().Position().y - app::FeetOf(e), 0);
      std::vector<std::pair<std::string, glm::vec3>> stands{{"", e.transform().Position()}};
      // Unset teleport points are passed over here because Bosses already reports them.
      if (const auto* boss = dynamic_cast<const Boss*>(enemy))
        for (const auto& point : boss->TPPoints())
          if (const BossTPPoint* p = point.Get()) stands.emplace_back(" at " + Quoted(p->gameObject()), p->transform().Position());
      for (const auto& [where, at] : stands)
        if (!app::GroundUnder(ground, at - below, kStandingReach))
          Add(e, fmt::format("stands on nothing{} (feet at {:.2f}, {:.2f}, {:.2f}): expected a floor, a roof or a deck under them, "
                             "within {} below",
                             where, at.x, at.y - below.y, at.z, kStandingReach));
    }
  }
  // The largest gap under the feet that still counts as standing, in world units. The test and its
  // message share it, so they cannot disagree.
  static constexpr float kStandingReach = 0.3f;

  // Kept as a reference, so a LevelCheck must not be built from a temporary string and run later.
  const std::string& _file;
  const engine::GameObject& _root;
  const Level& _level;
  std::vector<engine::AssetProblem> _problems;
};

}  // namespace

std::vector<engine::AssetProblem> CheckLevelRules(const std::string& file, const engine::GameObject& root) {
  // LevelCheck takes the Level by reference, so a root without one has to be turned away before it
  // is built.
  const Level* level = root.GetComponent<Level>();
  if (!level) return {{file, root.Name(), "has no Level component: expected the root of a level"}};
  return LevelCheck(file, root, *level).Run();
}

std::vector<engine::AssetProblem> ValidateLevelFile(const std::filesystem::path& root, const std::string& assetPath) {
  engine::ValidationReport report = engine::ValidateAssets(root, {assetPath});
  // A file that fails the general validation is not loaded, and its problems are returned alone.
  if (!report.Ok()) return report.problems;
  // The level below belongs to this world and database, so the rules must run before they go out
  // of scope. The problems returned hold their own strings and outlive both.
  engine::World world;
  engine::AssetDatabase db(world, root);
  const engine::GameObject* level = nullptr;
  try {
    level = &db.LoadTemplate(assetPath);
  } catch (const engine::AssetError& e) {
    // A loading failure is returned as problems like the rest. Other kinds of exception pass on to
    // the caller.
    return e.Problems();
  }
  // A valid asset of another kind is refused here with a message about the file as a whole, before
  // CheckLevelRules would speak of its root object.
  if (!level->GetComponent<Level>()) return {{assetPath, "", "expected a level template (a Level component at its root)"}};
  return CheckLevelRules(assetPath, *level);
}

}  // namespace tools
