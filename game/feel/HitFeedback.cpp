/*
 * Turns shots, bullet collisions, head hits and deaths into flashes, tracers, sparks, camera
 * shake, a screen tint and falling bodies. The watch and the signals call in at any point of a
 * frame: effects start at once from ring-shaped pools, while hits and deaths are only queued.
 * OnFrame then matches the queues, starts the falls, and moves falls, shake and tint on. The bus,
 * save manager and store must be set before OnCreate, which uses them once. StopAll is the common
 * reset for switching off, a new run, a restart and destruction.
 */
#include "game/feel/HitFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/animation/Rigging.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/di/SignalBus.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "framework/saves/ISaveManager.h"
#include "game/duel/SlowMotionManager.h"
#include "game/enemies/Enemy.h"
#include "game/feel/FeelEffect.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

using namespace TavrinDemo::Signals::Common;

namespace {

constexpr float kPi = 3.14159265f;

// Each signal only if the scene declares it.
template <class T, class F>
void SubscribeIfDeclared(engine::di::SignalBus& bus, const engine::Object* owner, F fn) {
  if (bus.IsDeclared<T>()) bus.Subscribe<T>(std::function<void(const T&)>(std::move(fn)), owner);
}

// Depth first, the root included: a child's whole subtree is searched before its next sibling, and
// the first exact name wins. Null when no name matches.
engine::Transform* FindBone(engine::Transform& root, std::string_view name) {
  if (root.gameObject().Name() == name) return &root;
  for (engine::Transform* child : root.Children())
    if (engine::Transform* t = FindBone(*child, name)) return t;
  return nullptr;
}

// The horizontal direction at length 1: (3, 5, 4) becomes (0.6, 0, 0.8). A vertical or zero vector
// gives +z, so that the cross products with the up axis in StartFall never come out as zero.
glm::vec3 Flat(glm::vec3 v) {
  v.y = 0;
  const float l = glm::length(v);
  return l > 1e-4f ? v / l : glm::vec3(0, 0, 1);
}

}  // namespace

void HitFeedback::Describe(engine::TypeBuilder<HitFeedback>& t) {
  t.Field("_muzzleFlash", &HitFeedback::_muzzleFlash)
      .Field("_tracer", &HitFeedback::_tracer)
      .Field("_sparks", &HitFeedback::_sparks)
      .Field("_headshotFlash", &HitFeedback::_headshotFlash)
      .Field("_poolSize", &HitFeedback::_poolSize)
      .Field("_shakeDuration", &HitFeedback::_shakeDuration)
      .Field("_shakeStrength", &HitFeedback::_shakeStrength)
      .Field("_shakeAngle", &HitFeedback::_shakeAngle)
      .Field("_shakeFrequency", &HitFeedback::_shakeFrequency)
      .Field("_tint", &HitFeedback::_tint)
      .Field("_tintColor", &HitFeedback::_tintColor)
      .Field("_headshotTint", &HitFeedback::_headshotTint)
      .Field("_fallDuration", &HitFeedback::_fallDuration)
      .Field("_fallAngle", &HitFeedback::_fallAngle)
      .Field("_limpAngle", &HitFeedback::_limpAngle)
      .Field("_knockBack", &HitFeedback::_knockBack)
      .Field("_headshotImpulse", &HitFeedback::_headshotImpulse);
}

HitFeedback* HitFeedback::InScene(const engine::World& world) {
  for (engine::GameObject* root : world.RootObjects())
    if (HitFeedback* h = root->GetComponentInChildren<HitFeedback>()) return h;
  return nullptr;
}

void HitFeedback::Inject(engine::di::Container& c) {
  _bus = c.TryResolve<engine::di::SignalBus>();
  _saveManager = c.TryResolve<Tavrin::Services::Saves::ISaveManager>();
  _store = c.TryResolve<engine::PreferenceStore>();
  _levelManager = c.TryResolve<LevelManager>();
}

void HitFeedback::SetCollaborators(engine::di::SignalBus* bus, Tavrin::Services::Saves::ISaveManager* saves,
                                   engine::PreferenceStore* store, LevelManager* levelManager) {
  _bus = bus;
  _saveManager = saves;
  _store = store;
  _levelManager = levelManager;
}

// --- The testers' switch ------------------------------------------------------------------

engine::Task<> HitFeedback::ReadSwitch() {
  // Until the answer arrives the effects count as on, and with nothing stored they stay as they
  // are.
  const std::optional<bool> on = co_await _switch.Read();
  if (!on) co_return;
  _effectsOn = *on;
  if (!*on) StopAll();
}

void HitFeedback::SetEffectsOn(bool on) {
  _effectsOn = on;
  // A start with the switch off made no pools, so they are made here; pools that are already full
  // stay untouched.
  if (on)
    MakePools();
  else
    StopAll();
  engine::Log::Info("Hit feedback {}", on ? "on" : "off");
  _switch.Save(on);
}

// --- Listening ----------------------------------------------------------------------------

void HitFeedback::OnCreate() {
  // These reserves are also limits. Every push first compares size with capacity, so the lists
  // never reallocate during a duel, and what comes on top is dropped.
  _hits.reserve(8);
  _dying.reserve(4);
  _falls.reserve(8);
  // The switch needs its stores before ReadSwitch asks it for the value.
  _switch.Bind(_saveManager, _store);
  _watch.Start(*this, {.runnerDied = [this](GunKeeper& who) { OnDied(who); },
                       .enemyDied = [this](GunKeeper& who) { OnDied(who); },
                       .enemyHit = [this](const engine::Handle<Enemy>& e, bool headshot) { OnEnemyHit(e, headshot); },
                       .shot = [this](const engine::Handle<Gun>& g, Bullet& b) { OnShot(g, b); }});
  _reading = ReadSwitch();
  Subscribe();
}

void HitFeedback::Subscribe() {
  // Without a bus the flag stays false and nothing is subscribed; with one, a second call cannot
  // double the handlers.
  if (!_bus || _subscribed) return;
  _subscribed = true;
  auto& bus = *_bus;
  SubscribeIfDeclared<ShootingStartedSignal>(bus, this, [this](const ShootingStartedSignal& s) {
    if (Player* p = FindPlayer()) _watch.Watch(*p);
    if (Enemy* e = s.Enemy()) _watch.Watch(*e);
  });
  SubscribeIfDeclared<LevelStartSignal>(bus, this, [this](const LevelStartSignal&) {
    StandUp();
    if (Player* p = FindPlayer()) _watch.Watch(*p);
  });
  // A new run stands the fallen up before the level puts them back in place.
  SubscribeIfDeclared<EnterGameSignal>(bus, this, [this](const EnterGameSignal&) { StopAll(); });
  SubscribeIfDeclared<LevelRestartedSignal>(bus, this, [this](const LevelRestartedSignal&) { StopAll(); });
}

void HitFeedback::OnFirstFrame() {
  // A stored "off" that has been read by now saves making the copies; one that comes later only
  // stops them.
  if (_effectsOn) MakePools();
  if (Player* p = FindPlayer()) _watch.Watch(*p);
}

void HitFeedback::OnDestroy() { StopAll(); }

Player* HitFeedback::FindPlayer() const { return DuelWatch::FindRunner(world(), _levelManager.Get()); }

// --- The effects --------------------------------------------------------------------------

const engine::Handle<engine::GameObject>& HitFeedback::Sampler(PoolKind kind) const {
  switch (kind) {
    case kMuzzle:
      return _muzzleFlash;
    case kTrail:
      return _tracer;
    case kSparks:
      return _sparks;
    // The headshot flash also answers for the count value, so every path returns a reference to a
    // member.
    case kHeadshot:
    case kPoolKinds:
      break;
  }
  return _headshotFlash;
}

// Every effect's copies are made once, hidden, under this object: what plays later only
// moves and shows them.
void HitFeedback::MakePools() {
  // At least one copy and at most 64: a configured 0 gives 1, and 100 gives 64.
  const auto size = static_cast<std::size_t>(std::clamp(_poolSize, 1, 64));
  for (std::size_t k = 0; k < kPoolKinds; ++k) {
    Pool& pool = _pools[k];
    // Destroyed copies leave first so that the loop below replaces them: with a size of 6 and two
    // gone, four stay and two are made.
    std::erase_if(pool.effects, [](const engine::Handle<FeelEffect>& h) { return !h; });
    const engine::GameObject* sampler = Sampler(static_cast<PoolKind>(k)).Get();
    // An unset template is allowed: its pool gets no copies, Take finds nothing and that effect is
    // simply left out.
    if (!sampler) continue;
    if (!sampler->GetComponent<FeelEffect>()) {
      engine::Log::Error("hit feedback '{}': the effect template '{}' has no FeelEffect; it is not shown", gameObject().Name(),
                         sampler->Name());
      continue;
    }
    pool.effects.reserve(size);
    while (pool.effects.size() < size) {
      engine::GameObject& copy = world().Instantiate(*sampler, transform());
      copy.SetActive(true);  // templates are kept switched off; the copy hides its meshes itself
      pool.effects.emplace_back(copy.GetComponent<FeelEffect>());
    }
  }
}

// The next copy in turn; when all play, the oldest starts again.
FeelEffect* HitFeedback::Take(PoolKind kind) {
  if (!_effectsOn) return nullptr;
  Pool& pool = _pools[kind];
  // One lap at most: destroyed copies are passed over, and an empty pool skips the loop and with
  // it the modulo by zero. In a pool of 6 the index goes from 5 back to 0.
  for (std::size_t tries = 0; tries < pool.effects.size(); ++tries) {
    FeelEffect* e = pool.effects[pool.next].Get();
    pool.next = (pool.next + 1) % pool.effects.size();
    if (e) return e;
  }
  return nullptr;
}

std::int32_t HitFeedback::PlayingEffects() const {
  std::int32_t n = 0;
  for (const Pool& pool : _pools)
    for (const auto& h : pool.effects)
      if (const FeelEffect* e = h.Get(); e && e->Playing()) ++n;
  return n;
}

void HitFeedback::OnShot(const engine::Handle<Gun>&, Bullet& bullet) {
  if (!_effectsOn) return;
  // Listening begins with the shot, so a bullet fired while the effects are off gives no sparks
  // even if they are switched on before it lands.
  bullet.Collided.Subscribe(this, &HitFeedback::OnBulletCollided);
  const engine::Transform& at = bullet.transform();
  if (FeelEffect* flash = Take(kMuzzle)) flash->Play(at.Position(), at.Rotation());
  // The tracer gets the bullet itself because it follows it each frame; the flash needs only the
  // place and rotation of this moment.
  if (FeelEffect* trail = Take(kTrail)) trail->PlayTrail(at.Position(), bullet.gameObject());
}

void HitFeedback::OnBulletCollided(Bullet& bullet, const engine::Collision& collision) {
  // Asked again because the switch may have changed while the bullet flew.
  if (!_effectsOn) return;
  const glm::vec3 direction = bullet.transform().Forward();
  // A collision may carry no contact points; the bullet's own position stands in then.
  const glm::vec3 point = collision.contacts.empty() ? bullet.transform().Position() : collision.contacts.front().point;
  // Sparks fly back toward the shooter.
  if (FeelEffect* sparks = Take(kSparks)) sparks->Play(point, engine::LookRotation(-direction));
  engine::GameObject* struck = collision.gameObject;
  // The struck collider may sit on a child of the fighter, so the search goes up through the
  // parents. Anything that is no fighter gets sparks only.
  if (GunKeeper* who = struck ? struck->GetComponentInParent<GunKeeper>() : nullptr) {
    // The damage is the strength of the push, never below 1: damage 0 counts as 1, damage 3 as 3.
    if (_hits.size() < _hits.capacity()) _hits.push_back({who, direction, std::max(1.0f, float(bullet.Damage())), true, false});
  }
}

void HitFeedback::OnEnemyHit(const engine::Handle<Enemy>& enemy, bool headshot) {
  Enemy* e = enemy.Get();
  // Body hits end here, as OnBulletCollided already gives them sparks and a direction.
  if (!_effectsOn || !e || !headshot) return;
  // The direction and strength are only fillers: with fromBullet false, OnFrame takes nothing but
  // the headshot mark from this entry.
  if (_hits.size() < _hits.capacity()) _hits.push_back({e, {0, 0, 1}, 1, false, true});
  const engine::Collider* head = e->HeadCollider();
  // Without a head collider the flash appears half a unit above the enemy's origin.
  const glm::vec3 at = head ? head->transform().Position() : e->transform().Position() + glm::vec3(0, 0.5f, 0);
  if (FeelEffect* flash = Take(kHeadshot)) flash->Play(at, glm::quat(1, 0, 0, 0));
  if (const engine::Camera* eye = engine::Camera::Main(world()))
    if (engine::CameraBrain* brain = eye->GetComponent<engine::CameraBrain>()) {
      // A further headshot starts the shake afresh at full strength instead of adding to the one
      // under way.
      _shaken = brain;
      _shakeLeft = _shakeDuration;
      _shakeAge = 0;
    }
}

// Only notes the death, since the bullet that caused it may be reported later in the same frame.
// Being noted twice does no harm: StartFall refuses a fighter who is already falling.
void HitFeedback::OnDied(GunKeeper& who) {
  if (!_effectsOn || _dying.size() >= _dying.capacity()) return;
  _dying.emplace_back(&who);
}

// --- Every frame --------------------------------------------------------------------------

void HitFeedback::OnFrame() {
  if (!_effectsOn) return;
  // The fixed steps of this frame have told of their deaths and of the bullets that caused
  // them, in either order; now each of the dead falls the way it was hit.
  for (const auto& h : _dying) {
    GunKeeper* who = h.Get();
    if (!who) continue;
    glm::vec3 direction = -who->transform().Forward();  // unseen shooter: it falls backward
    float strength = 1;
    bool headshot = false;
    // The last bullet hit on this fighter sets direction and strength, while any head hit marks a
    // headshot, whatever the order. A bullet of damage 2 with a head hit gives 2 * 1.6 = 3.2 at
    // the default impulse.
    for (const Hit& hit : _hits) {
      if (hit.who.Get() != who) continue;
      headshot = headshot || hit.headshot;
      if (!hit.fromBullet) continue;
      direction = hit.direction;
      strength = hit.strength;
    }
    StartFall(*who, direction, strength * (headshot ? _headshotImpulse : 1.0f));
  }
  // Both lists are emptied every frame, so a hit that someone survived cannot steer a death in a
  // later frame.
  _dying.clear();
  _hits.clear();
  // Falls run on scaled time and slow down with the duel; the shake runs on real time and keeps
  // its length.
  FollowFalls(time().DeltaTime());
  FollowShake(time().UnscaledDeltaTime());
  FollowTint();
}

void HitFeedback::StartFall(GunKeeper& who, glm::vec3 direction, float strength) {
  // A refused fall, here or for want of a "Hips" bone with a parent, leaves the fighter untouched:
  // nothing is switched off before these checks.
  if (Falling(who) || _falls.size() >= _falls.capacity()) return;
  engine::Transform* hips = FindBone(who.transform(), "Hips");
  if (!hips || !hips->Parent()) return;
  Fall f;
  f.who = &who;
  f.hips = &hips->gameObject();
  f.startPosition = hips->LocalPosition();
  f.startRotation = hips->LocalRotation();
  // The pose is the fall's alone now: neither the animator nor the aim constraints move it.
  if (auto* a = who.GetComponent<engine::Animator>()) {
    f.animator = a;
    // Remembered before switching off, so that StandUp can tell an animator that was running from
    // one that was already off.
    f.animatorWasOn = a->Enabled();
    a->SetEnabled(false);
  }
  if (auto* r = who.GetComponent<engine::RigBuilder>()) {
    f.rig = r;
    f.rigWasOn = r->Enabled();
    r->SetEnabled(false);
  }
  const glm::vec3 flat = Flat(direction);
  // Takes world directions into the space of the hips' parent, in which the local position and
  // rotation are set.
  const glm::quat toParent = glm::inverse(hips->Parent()->Rotation());
  // Up crossed with the fall direction gives the axis that tips the top of the body that way:
  // falling along +z turns about +x.
  f.axis = glm::normalize(toParent * glm::cross(glm::vec3(0, 1, 0), flat));
  f.push = toParent * flat * (_knockBack * strength);
  // Harder hits fall faster, by the square root: strength 4 halves the default 0.7 s to 0.35 s.
  // The floor of 0.1 keeps the divisor above zero.
  f.duration = _fallDuration / std::sqrt(std::max(strength, 0.1f));
  // The head and the arms trail behind the body.
  const char* limbs[] = {"Head", "LeftUpperArm", "RightUpperArm"};
  for (std::size_t i = 0; i < f.limbs.size(); ++i) {
    engine::Transform* bone = FindBone(*hips, limbs[i]);
    // A missing bone leaves this limb's handle empty, and PoseFall and StandUp pass over it.
    if (!bone || !bone->Parent()) continue;
    Limb& l = f.limbs[i];
    l.bone = &bone->gameObject();
    l.start = bone->LocalRotation();
    l.axis = glm::normalize(glm::inverse(bone->Parent()->Rotation()) * glm::cross(glm::vec3(0, 1, 0), flat));
    // The minus turns the limb against the body's tip, so it lags behind. With the default 40
    // degrees the head gets -28 and the arms -40.
    l.angle = -_limpAngle * (i == 0 ? 0.7f : 1.0f);
  }
  _falls.push_back(f);
  PoseFall(_falls.back(), 0);
}

// Also true for a body that already lies still, because its entry stays until StandUp or until the
// fighter is gone.
bool HitFeedback::Falling(const GunKeeper& who) const {
  return std::any_of(_falls.begin(), _falls.end(), [&](const Fall& f) { return f.who.Get() == &who; });
}

// t from 0 (upright) to 1 (down): it tips slowly, then faster, as a body does, and settles
// with a small bounce.
void HitFeedback::PoseFall(Fall& f, float t) const {
  engine::GameObject* hipsObject = f.hips.Get();
  if (!hipsObject) return;
  engine::Transform* hips = &hipsObject->transform();
  // The last step usually overshoots the duration; the clamp makes the body end exactly in its
  // final pose.
  const float u = std::clamp(t, 0.0f, 1.0f);
  // Squared up to 0.85, then a half sine that lifts it by up to 6 percent. With 84 degrees: 21 at
  // u = 0.425, 84 at 0.85, about 79 at 0.925 and 84 again at 1.
  const float tip = u < 0.85f ? (u / 0.85f) * (u / 0.85f) : 1 - 0.06f * std::sin((u - 0.85f) / 0.15f * kPi);
  const glm::quat turn = glm::angleAxis(glm::radians(_fallAngle * tip), f.axis);
  // It turns about the feet under the hips.
  const glm::vec3 pivot{f.startPosition.x, 0, f.startPosition.z};
  // The push is strongest at the start, while the tip is still slow: at half time 0.75 of the way
  // is done.
  const float slide = 1 - (1 - u) * (1 - u);
  // Every pose is worked out from the stored start and not from the last frame, so uneven frame
  // times add up no error.
  hips->SetLocalPosition(pivot + turn * (f.startPosition - pivot) + f.push * slide);
  hips->SetLocalRotation(turn * f.startRotation);
  // The limbs reach their full angle at u = 0.83, just before the body lands at 0.85.
  const float flop = std::sin(std::min(u * 1.2f, 1.0f) * kPi * 0.5f);
  for (const Limb& l : f.limbs)
    if (engine::GameObject* bone = l.bone.Get())
      bone->transform().SetLocalRotation(glm::angleAxis(glm::radians(l.angle * flop), l.axis) * l.start);
}

void HitFeedback::FollowFalls(float dt) {
  // Once the fighter or its hips are destroyed there is nothing left to pose or restore, and the
  // entry frees its place.
  std::erase_if(_falls, [](const Fall& f) { return !f.who || !f.hips; });
  for (Fall& f : _falls) {
    if (f.age >= f.duration) continue;  // down: it stays there until the level starts again
    f.age += dt;
    PoseFall(f, f.duration > 0 ? f.age / f.duration : 1);
  }
}

// Everyone who fell stands as before, with their animator and rig back on.
void HitFeedback::StandUp() {
  for (Fall& f : _falls) {
    if (engine::GameObject* hips = f.hips.Get()) {
      hips->transform().SetLocalPosition(f.startPosition);
      hips->transform().SetLocalRotation(f.startRotation);
    }
    for (const Limb& l : f.limbs)
      if (engine::GameObject* bone = l.bone.Get()) bone->transform().SetLocalRotation(l.start);
    // Whatever was off before the fall stays off, unless something else switched it on meanwhile.
    if (engine::Animator* a = f.animator.Get()) a->SetEnabled(f.animatorWasOn || a->Enabled());
    if (engine::RigBuilder* r = f.rig.Get()) r->SetEnabled(f.rigWasOn || r->Enabled());
  }
  // Clearing keeps the reserved capacity, which StartFall needs to accept new falls.
  _falls.clear();
}

void HitFeedback::FollowShake(float dt) {
  engine::CameraBrain* brain = _shaken.Get();
  if (!brain || _shakeLeft <= 0) return;
  _shakeLeft -= dt;
  _shakeAge += dt;
  if (_shakeLeft <= 0) {
    // The offset last set has to be taken off explicitly, as this function does nothing more once
    // the time is up.
    brain->ClearShake();
    _shaken = nullptr;
    return;
  }
  // A fading swing on two unrelated frequencies: no random numbers, so a seeded run stays the same.
  const float fade = _shakeDuration > 0 ? (_shakeLeft / _shakeDuration) * (_shakeLeft / _shakeDuration) : 0;
  const float w = 2 * kPi * _shakeFrequency * _shakeAge;
  // The fade is the square of the share of time left: halfway through, it is 0.25, and the default
  // 0.08 units shrink to 0.02.
  const glm::vec3 offset = glm::vec3(std::sin(w), std::sin(w * 1.37f + 1.1f), 0) * (_shakeStrength * fade);
  const glm::quat roll = glm::angleAxis(glm::radians(_shakeAngle * fade * std::sin(w * 0.83f + 0.4f)), glm::vec3(0, 0, 1));
  brain->SetShake(offset, roll);
}

// The picture cools while the duel stands still, and more while a headshot slows time.
void HitFeedback::FollowTint() {
  engine::Image* tint = _tint.Get();
  const SlowMotionManager* m = SlowMotionManager::Instance;
  // A speed modifier of 1 gives no tint and 0 the full one; without a manager there is none.
  const float still = m ? 1 - std::clamp(m->AnimationSpeedModifier, 0.0f, 1.0f) : 0.0f;
  const float scale = time().TimeScale();
  // A time scale of 0 is a pause or the consent, not slow motion.
  const float slowed = scale > 0 && scale < 1 ? _headshotTint : 1.0f;
  // A modifier of 0.25 gives 0.75, or 0.75 * 1.8 = 1.35 during slow motion at the default. It is
  // set before the image is checked, so TintAmount works without one.
  _tintAmount = std::clamp(still * slowed, 0.0f, _headshotTint);
  if (!tint) return;
  tint->SetColor({_tintColor.r, _tintColor.g, _tintColor.b, std::min(1.0f, _tintColor.a * _tintAmount)});
  // The object is switched only when its state has to change, not on every frame.
  if (const bool shown = _tintAmount > 0.001f; tint->gameObject().ActiveSelf() != shown) tint->gameObject().SetActive(shown);
}

// Everything is ended here directly, because with the effects off OnFrame returns early and would
// leave a shake, a tint or a half-finished fall as it was.
void HitFeedback::StopAll() {
  for (Pool& pool : _pools)
    for (const auto& h : pool.effects)
      if (FeelEffect* e = h.Get(); e && e->Playing()) e->Stop();
  StandUp();
  _hits.clear();
  // Deaths still waiting are dropped too, or they would knock down a fighter who has just been
  // stood up.
  _dying.clear();
  if (engine::CameraBrain* brain = _shaken.Get()) brain->ClearShake();
  _shaken = nullptr;
  _shakeLeft = 0;
  _tintAmount = 0;
  if (engine::Image* tint = _tint.Get()) tint->gameObject().SetActive(false);
}
