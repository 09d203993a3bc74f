/*
 * Builds every object inactive, wires it through setters and activates it last, so its components
 * are created with their collaborators in place. The returned Runner and Foe structs hold plain
 * pointers to objects that live in the world. Order matters: MakeLevel() sets `levelManager`, and
 * MakeRunner() and MakeEnemy() hand over whatever that pointer holds when they are called, so a
 * level made later does not reach them. Guns share one bullet template, and runners share one tap
 * button. Code that must run during a physics step goes through InStep().
 */
#pragma once
// A headless world with the pieces of a duel built in code: a runner character carrying its
// follower, animator, stance rigs, hand sockets, gun swinger and jumpsuit; gun and bullet
// templates; tracks; a level and a level manager that only answer CurrentLevel().

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/Rigging.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/splines/Spline.h"
#include "engine/splines/SplineFollower.h"
#include "framework/localization/LocalizationManagerSO.h"
#include "game/camera/CameraRegistration.h"
#include "game/duel/DuelRegistration.h"
#include "game/duel/SlowMotionManager.h"
#include "game/enemies/Boss.h"
#include "game/enemies/EnemiesRegistration.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/HeadshotMessage.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelRegistration.h"
#include "game/movement/Jumpsuite.h"
#include "game/movement/MovementRegistration.h"
#include "game/movement/Player.h"
#include "game/movement/SplineTrack.h"
#include "game/movement/TappingButton.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunKeeper.h"
#include "game/weapons/GunStanceRigger.h"
#include "game/weapons/GunSwinger.h"
#include "game/weapons/OneSidedRigger.h"
#include "game/weapons/WeaponSwitcher.h"
#include "game/weapons/WeaponsRegistration.h"
#include "tests/game/support/GameTestUtil.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

// A gun keeper for the weapon tests: its protected steps made reachable.
class TestKeeper : public GunKeeper {
 public:
  // Follows the `aim` field at each call, so a test can change or clear the target at any moment;
  // null stands for no target.
  engine::Transform* AimTarget() const override { return aim ? &aim->transform() : nullptr; }
  engine::GameObject* aim = nullptr;
  int hits = 0;
  int turnsEnded = 0;

  // AimAtTarget() and StopAiming() are coroutines and do nothing by themselves, so both wrappers
  // start them on this component and hand back the handle for a test to wait on.
  engine::RoutineHandle Aim(engine::Transform& target, float d) { return StartRoutine(AimAtTarget(target, d)); }
  engine::RoutineHandle Release(float d, bool deadFlag) { return StartRoutine(StopAiming(d, deadFlag)); }
  void Fire() { Shoot(); }
  void Kill() { Die(); }

 protected:
  // Counts finished turns from the moment the component is created; a turn ended before then is
  // not in `turnsEnded`.
  void OnCreate() override {
    GunKeeper::OnCreate();
    TurningToTargetEnded.Subscribe([this] { ++turnsEnded; });
  }
  // Replaces the reaction to a hit with a counter, so a hit here has no other effect and the
  // keeper dies only when something calls Die(), as Kill() does.
  void ReceiveHit(Bullet&, bool) override { ++hits; }
};

// What a test may vary about a gun; GunTemplate() copies the values into a new GunConfig. With
// designated initialisers only the differences need naming: {.name = "Pistol", .laser = 20} keeps
// one bullet, no spread and no delay.
struct GunSetup {
  std::string name = "Pistol";
  WeaponSwitcher::GunStance stance = WeaponSwitcher::GunStance::Handgun;
  std::int32_t bullets = 1;
  float spread = 0;
  float delay = 0;
  float laser = 20;
};

class GameWorld : public TestWorld {
 public:
  // Types are registered and signals declared before the first object is made, so components that
  // look either up when they are created find them.
  GameWorld() {
    engine::RegisterSplineComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterAnimationComponents();
    RegisterWeaponsTypes();
    RegisterMovementTypes();
    RegisterDuelTypes();
    RegisterEnemiesTypes();
    RegisterCameraTypes();
    RegisterLevelTypes();
    Tavrin::Services::Localization::RegisterLocalizationTypes();  // the game's templates carry localised texts
    AddSystem<engine::PhysicsWorld>();
    bus.DeclareSignalWithInterfaces<TavrinDemo::Signals::Common::EnterGameSignal>();
    bus.DeclareSignalWithInterfaces<TavrinDemo::Signals::Common::WinSignal>();
    bus.DeclareSignalWithInterfaces<TavrinDemo::Signals::Common::LostSignal>();
    bus.DeclareSignalWithInterfaces<TutorialLaserLockSignal>();
    bus.DeclareSignalWithInterfaces<TutorialShootedSignal>();
    bus.DeclareSignalWithInterfaces<AddScoreSignal>();
    bus.DeclareSignalWithInterfaces<EnemyDiedSignal>();
    bus.DeclareSignalWithInterfaces<ShootingStartedSignal>();
    bus.DeclareSignalWithInterfaces<BossFightStartedSignal>();
    bus.DeclareSignalWithInterfaces<LevelLoadedSignal>();
    slowMotion = &CreateObject("Slow motion").AddComponent<SlowMotionManager>();
    physicsCall = &CreateObject("Physics call").AddComponent<PhysicsCall>();
  }

  // Runs fn inside the next physics step, as contact handlers run.
  void InStep(std::function<void()> fn) {
    // The frame must contain a physics step for `fn` to run before this returns; that is what lets
    // callers capture locals by reference. PhysicsCall empties its list before running it, so a
    // call queued from inside `fn` waits for the following step.
    physicsCall->Queue(std::move(fn));
    Frame();
  }

  // --- Templates -------------------------------------------------------------------------
  engine::GameObject& BulletTemplate() {
    // Built once per world and reused, so every gun template points at the same bullet. A test
    // that changes this template changes it for all of them.
    if (_bullet) return *_bullet;
    auto& t = CreateTemplate("Bullet");
    auto& b = t.AddComponent<Bullet>();
    auto config = std::make_shared<BulletConfig>();
    config->size = {0.1f, 0.1f, 0.1f};
    b.SetConfig(config);
    auto& body = t.AddComponent<engine::Rigidbody>();
    // Without gravity the body is not pulled off its line of flight, which keeps hits predictable
    // over a distance.
    body.SetUseGravity(false);
    t.AddComponent<engine::SphereCollider>().SetRadius(0.05f);
    _bullet = &t;
    return t;
  }

  // Makes a new template at each call, even for a name already used. The parts are children of the
  // gun, so they move with it: the muzzle sits 0.5 ahead of the gun's origin, the second grip 0.2
  // ahead, and the first grip and fake hand at the origin.
  Gun& GunTemplate(const GunSetup& setup) {
    auto& t = CreateTemplate(setup.name);
    auto& spawn = CreateTemplate(setup.name + " muzzle", &t.transform());
    spawn.transform().SetLocalPosition({0, 0, 0.5f});
    auto& first = CreateTemplate(setup.name + " grip", &t.transform());
    auto& second = CreateTemplate(setup.name + " second grip", &t.transform());
    second.transform().SetLocalPosition({0, 0, 0.2f});
    auto& fake = CreateTemplate(setup.name + " fake hand", &t.transform());
    auto& gun = t.AddComponent<PlayerGun>();
    auto config = std::make_shared<GunConfig>();
    config->name = setup.name;
    config->gunStance = setup.stance;
    config->bulletsCount = setup.bullets;
    config->speadAngle = setup.spread;
    config->inQueueBulletDelay = setup.delay;
    config->maxLaserDistance = setup.laser;
    config->bulletSampler = &BulletTemplate();
    // Each gun gets its own controller, named after it ("Pistol controller"), so the controller on
    // an animator tells which gun set it.
    config->animatorController = std::make_shared<engine::AnimatorController>();
    config->animatorController->name = setup.name + " controller";
    gun.SetConfig(config);
    gun.SetParts(&spawn, &first, &second, &fake);
    return gun;
  }

  // --- Tracks ------------------------------------------------------------------------------
  SplineTrack& MakeTrack(const std::string& name, const std::vector<glm::vec3>& points,
                         Track::CustomRig rig = Track::CustomRig::None, float speedModifier = 1,
                         engine::Transform* parent = nullptr) {
    auto& o = CreateObject(name, parent);
    auto& start = CreateObject(name + " start", &o.transform());
    auto& end = CreateObject(name + " end", &o.transform());
    // `points` must not be empty, since front() and back() are undefined on an empty vector. The
    // ends are placed in world space: for points (0,0,0), (0,0,5) and (0,0,10) the start object
    // stands at z 0 and the end object at z 10, wherever the parent is.
    start.transform().SetPosition(points.front());
    end.transform().SetPosition(points.back());
    auto& spline = o.AddComponent<engine::Spline>();
    spline.SetPoints(points);
    auto& track = o.AddComponent<SplineTrack>();
    track.SetPoints(&start, &end);
    track.SetSpline(&spline);
    track.SetRig(rig);
    track.speedModifier = speedModifier;
    return track;
  }

  // The transition template: a spline whose two points follow its start and end objects.
  SplineTrack& TransitionTemplate() {
    // Not cached, unlike the bullet: each call makes another template. Hand the result to
    // MakeRunner() as `transition`.
    auto& t = CreateTemplate("Transition track");
    auto& start = CreateTemplate("Transition start", &t.transform());
    auto& end = CreateTemplate("Transition end", &t.transform());
    auto& spline = t.AddComponent<engine::Spline>();
    spline.AddPoint({0, 0, 0}, &start);
    spline.AddPoint({0, 0, 1}, &end);
    auto& track = t.AddComponent<SplineTrack>();
    track.SetPoints(&start, &end);
    track.SetSpline(&spline);
    return track;
  }

  // A level object (its tracks go under it) and a manager that reports it as current.
  Level& MakeLevel() {
    // A second call replaces `level` and `levelManager`; runners and enemies made earlier keep the
    // manager they were given.
    auto& o = CreateObject("Level");
    o.SetActive(false);
    level = &o.AddComponent<Level>();
    o.SetActive(true);  // Level needs no injection for what the runner asks of it
    auto& m = CreateObject("Level Manager");
    m.SetActive(false);  // never created: it only answers CurrentLevel()
    levelManager = &m.AddComponent<LevelManager>();
    // Sets the manager's current level through reflection, without running any loading: the field
    // value is the name "level", and `refs.byName` turns that name into the pointer to the Level
    // made above. Both strings must match, or the reference has nothing to resolve to.
    ComponentRefs refs;
    refs.byName["level"] = level;
    engine::Value fields = engine::Value::Map{};
    fields["_currentLevel"] = "level";
    engine::ReadFields(engine::TypeInfoOf<LevelManager>(), levelManager, fields, refs);
    return *level;
  }

  // --- The runner --------------------------------------------------------------------------
  struct Rig {
    GunStanceRigger* rigger = nullptr;
    std::vector<engine::MultiAimConstraint*> aims;
    engine::TwoBoneIKConstraint* leftHand = nullptr;
  };

  struct Runner {
    engine::GameObject* root = nullptr;
    Player* player = nullptr;
    engine::SplineFollower* follower = nullptr;
    engine::Animator* animator = nullptr;
    WeaponSwitcher* switcher = nullptr;
    GunSwinger* swinger = nullptr;
    Jumpsuite* suit = nullptr;
    engine::CapsuleCollider* collider = nullptr;
    engine::GameObject* rightSocket = nullptr;
    engine::GameObject* leftSocket = nullptr;
    engine::GameObject* anchor = nullptr;
    engine::GameObject* aimPoint = nullptr;
    engine::GameObject* look = nullptr;
    Rig handgun, shotgun, rifle, ladder, rope;
    std::vector<engine::MultiAimConstraint*> ladderLeft, ladderRight;
  };

  // A null `config` is passed on as it is, and without a `transition` the player's sampler is left
  // unset. Call MakeLevel() first if the runner has to know its level.
  Runner MakeRunner(std::shared_ptr<PlayerConfig> config = nullptr, SplineTrack* transition = nullptr) {
    Runner r;
    auto& root = CreateObject("Runner");
    root.SetActive(false);  // every component exists before any is created, as in a template copy
    r.root = &root;
    r.follower = &root.AddComponent<engine::SplineFollower>();
    r.animator = &root.AddComponent<engine::Animator>();
    r.collider = &root.AddComponent<engine::CapsuleCollider>();
    root.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    root.AddComponent<engine::RigBuilder>();
    r.player = &root.AddComponent<Player>();
    r.player->SetConfig(config);
    r.player->SetCollaborators(&bus, levelManager, tapButton());
    if (transition) r.player->SetTransitionTrackSampler(transition);

    r.look = &CreateObject("Look point", &root.transform());
    r.look->transform().SetLocalPosition({0, 1.5f, 0});
    r.player->SetTargetForLooking(r.look);

    r.anchor = &CreateObject("Swing anchor", &root.transform());
    r.anchor->transform().SetLocalPosition({0, 1.4f, 0});
    // The aim point hangs 5 ahead of the anchor as its child, so turning the anchor swings the
    // point around it. With the anchor unturned it lies at (0, 1.4, 5) in the runner's space.
    r.aimPoint = &CreateObject("Swing target", &r.anchor->transform());
    r.aimPoint->transform().SetLocalPosition({0, 0, 5});
    auto& laser = CreateTemplate("Laser beam");
    laser.SetActive(false);
    r.swinger = &root.AddComponent<GunSwinger>();
    r.swinger->SetParts(r.anchor, r.aimPoint, &laser);
    r.swinger->SetBus(&bus);
    r.player->SetGunSwinger(r.swinger);

    auto& suit = CreateObject("Jumpsuit", &root.transform());
    // The suit is a child of the inactive root, so it too waits for the final activation and finds
    // its Animation and both clips by then.
    r.suit = &suit.AddComponent<Jumpsuite>();
    auto& clips = suit.AddComponent<engine::Animation>();
    clips.AddClip(ScaleClip(Jumpsuite::kUnpackClip, 0, 1));
    clips.AddClip(ScaleClip(Jumpsuite::kPackClip, 1, 0));

    r.rightSocket = &CreateObject("Right hand socket", &root.transform());
    // The sockets mirror each other, 0.3 to either side at the same height and depth, so a gun in
    // the wrong hand shows up in the sign of x.
    r.rightSocket->transform().SetLocalPosition({0.3f, 1.2f, 0.3f});
    r.leftSocket = &CreateObject("Left hand socket", &root.transform());
    r.leftSocket->transform().SetLocalPosition({-0.3f, 1.2f, 0.3f});

    auto& rigs = CreateObject("Rigs", &root.transform());
    r.handgun = StanceRig<GunStanceRigger>("Handgun rig", rigs, 1);
    r.shotgun = StanceRig<GunStanceRigger>("Shotgun rig", rigs, 1);
    r.rifle = StanceRig<GunStanceRigger>("Rifle rig", rigs, 1);
    r.ladder = StanceRig<OneSidedRigger>("Ladder rig", rigs, 2);
    r.rope = StanceRig<OneSidedRigger>("Rope rig", rigs, 2);
    // The downcast holds because StanceRig() built these two rigs as OneSidedRigger. They were
    // also asked for two aim constraints, so index 1 exists: aims[0] serves the left side and
    // aims[1] the right.
    for (Rig* one : {&r.ladder, &r.rope}) static_cast<OneSidedRigger*>(one->rigger)->SetSides({one->aims[0]}, {one->aims[1]});
    r.ladderLeft = {r.ladder.aims[0]};
    r.ladderRight = {r.ladder.aims[1]};

    r.switcher = &root.AddComponent<WeaponSwitcher>();
    // The riggers go in by position, so the order here decides which rig a stance uses: handgun,
    // shotgun, rifle, ladder, rope.
    r.switcher->SetRigs(r.handgun.rigger, r.shotgun.rigger, r.rifle.rigger, static_cast<OneSidedRigger*>(r.ladder.rigger),
                        static_cast<OneSidedRigger*>(r.rope.rigger));
    r.switcher->SetGunPlaces(r.rightSocket, r.leftSocket);
    r.switcher->SetAnimator(r.animator);
    // Creation starts here, after the last setter. Anything wired below this line would be missing
    // while the components are being created.
    root.SetActive(true);
    return r;
  }

  // The level's bus, which zones inside it fire on.
  void GiveLevelTheBus() {
    // The container is built on the first call and kept, while the level is injected at every
    // call, so a level made later can be served by calling this again. With no level yet, only the
    // container is built.
    if (!_container) {
      _container = std::make_unique<engine::di::Container>();
      _container->BeginInstall();
      _container->BindInstance<engine::di::SignalBus>(bus);
      _container->FinishInstall();
    }
    if (level) level->Inject(*_container);
  }

  // --- Enemies -----------------------------------------------------------------------------
  struct Foe {
    engine::GameObject* root = nullptr;
    Enemy* enemy = nullptr;
    engine::Rigidbody* body = nullptr;
    engine::CapsuleCollider* bodyCollider = nullptr;
    engine::SphereCollider* head = nullptr;
    engine::Animator* animator = nullptr;
    WeaponSwitcher* switcher = nullptr;
    engine::GameObject* look = nullptr;
    engine::GameObject* socket = nullptr;
    Jumpsuite* suit = nullptr;
    Rig handgun, shotgun, rifle;
    // An unchecked cast: E must be the type MakeEnemy() was called with, or a base of it. Asking a
    // plain Enemy for Boss would be undefined behaviour.
    template <class E>
    E& As() const {
      return static_cast<E&>(*enemy);
    }
  };

  // An enemy whose root stands at chest height (the point the runner's aim sways across),
  // with a body capsule below and a head sphere above it, both on the enemy layer.
  template <class E = Enemy>
  Foe MakeEnemy(const std::string& name, glm::vec3 position, Gun* startGun, engine::Transform* parent = nullptr,
                std::function<void(E&)> configure = {}, bool jumpsuit = false) {
    Foe f;
    auto& root = CreateObject(name, parent);
    root.SetActive(false);
    f.root = &root;
    // Set in world space after parenting, so `position` means the same with or without a parent.
    root.transform().SetPosition(position);
    root.SetLayer(Enemy::kEnemyLayer);
    f.animator = &root.AddComponent<engine::Animator>();
    f.body = &root.AddComponent<engine::Rigidbody>();
    // No floor is built here, so with gravity on the enemy would sink from the height the aim is
    // meant to cross.
    f.body->SetUseGravity(false);
    f.body->SetMass(80);
    f.bodyCollider = &root.AddComponent<engine::CapsuleCollider>();
    f.bodyCollider->SetRadius(0.3f);
    f.bodyCollider->SetHeight(1.6f);
    // Measured from the root, a capsule 1.6 tall around -0.4 reaches from -1.2 up to 0.4. The head
    // sphere, of radius 0.15 around 0.55, reaches from 0.4 to 0.7, so the two meet without
    // overlapping. Change one and the other has to follow, or a shot may touch both or slip
    // between them.
    f.bodyCollider->SetCenter({0, -0.4f, 0});
    root.AddComponent<engine::RigBuilder>();
    auto& enemy = root.AddComponent<E>();
    f.enemy = &enemy;
    enemy.SetCollaborators(&bus, levelManager);
    enemy.SetStartGun(startGun);
    // Each enemy has its own config, so changing one enemy's values leaves the others alone.
    enemy.SetConfig(std::make_shared<EnemyConfig>());
    auto& head = CreateObject(name + " head", &root.transform());
    head.SetLayer(Enemy::kEnemyLayer);
    head.transform().SetLocalPosition({0, 0.55f, 0});
    f.head = &head.AddComponent<engine::SphereCollider>();
    f.head->SetRadius(0.15f);
    enemy.SetHeadCollider(f.head);
    f.look = &CreateObject(name + " look point", &root.transform());
    f.look->transform().SetLocalPosition({0, 1.0f, 0});  // the runner's chest once it hangs under the runner
    enemy.SetTargetForLooking(f.look);
    f.socket = &CreateObject(name + " hand socket", &root.transform());
    f.socket->transform().SetLocalPosition({0.3f, 0, 0.3f});
    // Without the flag no suit object exists and `Foe::suit` stays null.
    if (jumpsuit) {
      auto& suit = CreateObject(name + " jumpsuit", &root.transform());
      f.suit = &suit.AddComponent<Jumpsuite>();
      auto& clips = suit.AddComponent<engine::Animation>();
      clips.AddClip(ScaleClip(Jumpsuite::kUnpackClip, 0, 1));
      clips.AddClip(ScaleClip(Jumpsuite::kPackClip, 1, 0));
    }
    auto& rigs = CreateObject(name + " rigs", &root.transform());
    f.handgun = StanceRig<GunStanceRigger>(name + " handgun rig", rigs, 1);
    f.shotgun = StanceRig<GunStanceRigger>(name + " shotgun rig", rigs, 1);
    f.rifle = StanceRig<GunStanceRigger>(name + " rifle rig", rigs, 1);
    f.switcher = &root.AddComponent<WeaponSwitcher>();
    // Enemies get no ladder or rope rig, so those two riggers are null.
    f.switcher->SetRigs(f.handgun.rigger, f.shotgun.rigger, f.rifle.rigger, nullptr, nullptr);
    // One socket serves as both gun places, so the right and left hand positions coincide.
    f.switcher->SetGunPlaces(f.socket, f.socket);
    f.switcher->SetAnimator(f.animator);
    // Runs after the default wiring and before creation, so it can override any setting above and
    // the enemy is created with the result. The check is needed because calling an empty
    // std::function throws.
    if (configure) configure(enemy);
    root.SetActive(true);
    return f;
  }

  // A floating message template that would outlive its one second.
  engine::GameObject& HeadshotMessageTemplate(float lifeTime = 5) {
    auto& t = CreateTemplate("Headshot message");
    t.AddComponent<HeadshotMessage>().SetLifeTime(lifeTime);
    return t;
  }

  TappingButton* tapButton() {
    // Made at first use, then shared by every runner of this world.
    if (!_tap) _tap = &CreateObject("Tap").AddComponent<TappingButton>();
    return _tap;
  }

  engine::di::SignalBus bus;
  SlowMotionManager* slowMotion = nullptr;
  PhysicsCall* physicsCall = nullptr;
  Level* level = nullptr;
  LevelManager* levelManager = nullptr;

 private:
  // A clip that scales x, y and z together in a straight line over 0.3 seconds: going from 0 to 1,
  // the size is 0.5 at 0.15 seconds. The suits use it forwards for unpacking and backwards for
  // packing.
  static engine::AnimationClip ScaleClip(const char* name, float from, float to) {
    engine::AnimationClip clip;
    clip.name = name;
    for (auto p : {engine::ClipProperty::LocalScaleX, engine::ClipProperty::LocalScaleY, engine::ClipProperty::LocalScaleZ})
      clip.curves.push_back({"", p, engine::AnimationCurve::Linear(0, from, 0.3f, to)});
    return clip;
  }

  // A rig object with `aims` aim constraints and a left-hand IK, shown only while in use.
  template <class R>
  Rig StanceRig(const std::string& name, engine::GameObject& parent, int aims) {
    // R must derive from GunStanceRigger, as its address is stored in `Rig::rigger`. The
    // constraints are made first and stay in creation order in `aims`, which the one-sided rigs
    // rely on to tell left from right.
    Rig rig;
    auto& o = CreateObject(name, &parent.transform());
    for (int i = 0; i < aims; ++i) {
      auto& c = CreateObject(name + " aim " + std::to_string(i), &o.transform());
      rig.aims.push_back(&c.AddComponent<engine::MultiAimConstraint>());
    }
    auto& hand = CreateObject(name + " left hand", &o.transform());
    rig.leftHand = &hand.AddComponent<engine::TwoBoneIKConstraint>();
    auto& r = o.AddComponent<R>();
    r.SetLeftHandConstraint(rig.leftHand);
    rig.rigger = &r;
    o.SetActive(false);
    return rig;
  }

  engine::GameObject* _bullet = nullptr;
  TappingButton* _tap = nullptr;
  // Binds `bus` by instance. Being declared after the bus, it is destroyed before it.
  std::unique_ptr<engine::di::Container> _container;
};

}  // namespace testing_support
