/*
 * Adjusts bones after posing so that they aim at sources or reach for a target. A RigBuilder
 * gathers the constraints, binds them and notes the rest placement of the bones they drive. Each
 * evaluation puts back the driven bones that no active animator poses, then solves the constraints
 * in order. Solving uses the object handles copied by Bind, so newly set objects take effect only
 * at the next Bind, while a constraint's own weights are read live.
 */
#include "engine/animation/Rigging.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

constexpr float kEpsilon = 1e-6f;

// Infinities and NaN become 0, which switches the effect off; a clamp alone would let NaN through
// into the rotations.
float Clamp01(float w) { return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }

Transform* TransformOf(const Handle<GameObject>& h) {
  GameObject* g = h.Get();
  return g ? &g->transform() : nullptr;
}

Handle<GameObject> HandleOf(Transform* t) { return t ? Handle<GameObject>(&t->gameObject()) : Handle<GameObject>(); }

// The shortest turn taking direction a onto direction b (both unit length).
glm::quat FromTo(const glm::vec3& a, const glm::vec3& b) {
  const float d = glm::dot(a, b);
  // For opposite directions the cross product of a and b vanishes and gives no axis, so this makes
  // a half turn about some perpendicular, using kUp when a lies along kRight.
  if (d < -1.0f + 1e-6f) {
    glm::vec3 axis = glm::cross(a, kRight);
    if (glm::length(axis) < 1e-3f) axis = glm::cross(a, kUp);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  return glm::rotation(a, b);
}

// The angle opposite the side `opposite` in a triangle with the other sides a and b.
float TriangleAngle(float opposite, float a, float b) {
  // Law of cosines. The clamp covers sides that cannot close: with bones of 0.28 and 0.26 and a
  // goal at 1.0 the cosine would be about -5.9, and -1 gives a straight limb. Neither a nor b may
  // be zero.
  const float c = std::clamp((a * a + b * b - opposite * opposite) / (2 * a * b), -1.0f, 1.0f);
  return std::acos(c);
}

}  // namespace

void RigConstraint::SetWeight(float weight) { _weight = Clamp01(weight); }

// Weights read from data go through the same clamp as those set in code.
void RigConstraint::OnCreate() { _weight = Clamp01(_weight); }

// --- Multi-aim -------------------------------------------------------------------------

Transform* MultiAimConstraint::ConstrainedObject() const { return TransformOf(_constrainedObject); }
void MultiAimConstraint::SetConstrainedObject(Transform* t) { _constrainedObject = HandleOf(t); }
void MultiAimConstraint::AddSource(Transform& source, float weight) { _sources.push_back({&source.gameObject(), Clamp01(weight)}); }

void MultiAimConstraint::SetAimAxis(const glm::vec3& axis) {
  // An axis too short to normalise is ignored and the previous one stays.
  if (glm::length(axis) > kEpsilon) _aimAxis = glm::normalize(axis);
}

void MultiAimConstraint::Bind() {
  _boundObject = _constrainedObject;
  // Copies the sources' weights along with their objects, so both stay as they were until the next
  // Bind.
  _boundSources = _sources;
}

void MultiAimConstraint::Driven(std::vector<Transform*>& out) const {
  if (Transform* t = TransformOf(_boundObject)) out.push_back(t);
}

void MultiAimConstraint::Solve() {
  Transform* bone = TransformOf(_boundObject);
  const float w = Clamp01(_weight);
  if (!bone || w <= 0) return;
  const glm::vec3 origin = bone->Position();
  glm::vec3 sum(0);
  for (const AimSource& s : _boundSources) {
    Transform* src = TransformOf(s.object);
    const float sw = Clamp01(s.weight);
    if (!src || sw <= 0) continue;
    const glm::vec3 d = src->Position() - origin;
    const float len = glm::length(d);
    // Sums unit directions, so a source's pull depends on its weight and not on its distance. One
    // sitting on the bone has no direction and is left out.
    if (len > kEpsilon) sum += sw * (d / len);
  }
  // Sources that cancel out, such as two equal ones on opposite sides, leave the bone as it is.
  if (glm::length(sum) < kEpsilon) return;
  const glm::vec3 dir = glm::normalize(sum);
  const glm::quat rot = bone->Rotation();
  const glm::vec3 axis = glm::normalize(rot * _aimAxis);
  glm::quat delta = FromTo(axis, dir);
  const float angle = glm::degrees(glm::angle(delta));
  const float limit = std::max(0.0f, _limit);
  // Cuts the turn to the limit in degrees, before the weight applies: 90 degrees with a limit of
  // 60 is scaled by 0.667, and a weight of 0.5 then turns the bone by 30.
  if (angle > limit && angle > 0) delta = glm::slerp(glm::quat(1, 0, 0, 0), delta, limit / angle);
  // Blending the whole turn by the weight turns the aim axis by that share of the angle.
  bone->SetRotation(glm::slerp(rot, glm::normalize(delta * rot), w));
}

// --- Two-bone IK -------------------------------------------------------------------------

Transform* TwoBoneIKConstraint::Root() const { return TransformOf(_root); }
Transform* TwoBoneIKConstraint::Mid() const { return TransformOf(_mid); }
Transform* TwoBoneIKConstraint::Tip() const { return TransformOf(_tip); }
Transform* TwoBoneIKConstraint::Target() const { return TransformOf(_target); }
Transform* TwoBoneIKConstraint::Hint() const { return TransformOf(_hint); }

void TwoBoneIKConstraint::SetBones(Transform& root, Transform& mid, Transform& tip) {
  _root = &root.gameObject();
  _mid = &mid.gameObject();
  _tip = &tip.gameObject();
}
void TwoBoneIKConstraint::SetTarget(Transform* target) { _target = HandleOf(target); }
void TwoBoneIKConstraint::SetHint(Transform* hint) { _hint = HandleOf(hint); }
void TwoBoneIKConstraint::SetTargetPositionWeight(float w) { _targetPositionWeight = Clamp01(w); }
void TwoBoneIKConstraint::SetTargetRotationWeight(float w) { _targetRotationWeight = Clamp01(w); }
void TwoBoneIKConstraint::SetHintWeight(float w) { _hintWeight = Clamp01(w); }

void TwoBoneIKConstraint::Bind() {
  _boundRoot = _root;
  _boundMid = _mid;
  _boundTip = _tip;
  _boundTarget = _target;
  _boundHint = _hint;
}

void TwoBoneIKConstraint::Driven(std::vector<Transform*>& out) const {
  // The target and hint are left out because solving only reads them; listing them would have the
  // builder reset them to rest.
  for (const auto* h : {&_boundRoot, &_boundMid, &_boundTip})
    if (Transform* t = TransformOf(*h)) out.push_back(t);
}

void TwoBoneIKConstraint::Solve() {
  Transform* a = TransformOf(_boundRoot);
  Transform* b = TransformOf(_boundMid);
  Transform* c = TransformOf(_boundTip);
  Transform* target = TransformOf(_boundTarget);
  const float w = Clamp01(_weight);
  // A target is required even when only the hint or the tip's rotation matters.
  if (!a || !b || !c || !target || w <= 0) return;

  const glm::vec3 A = a->Position(), B = b->Position(), C = c->Position();
  // A partial weight moves the goal part of the way from where the tip is.
  const glm::vec3 T = glm::mix(C, target->Position(), w * Clamp01(_targetPositionWeight));
  const glm::vec3 ab = B - A, bc = C - B, at = T - A;
  const float abLen = glm::length(ab), bcLen = glm::length(bc);
  if (abLen < kEpsilon || bcLen < kEpsilon) return;
  const float acLen = glm::length(C - A), atLen = glm::length(at);

  // Bend the middle joint so that root-to-tip has the goal's distance (as far as the bones
  // reach: beyond that the limb straightens and points at the goal).
  const float oldAngle = TriangleAngle(acLen, abLen, bcLen);
  // Both angles are the inner angle at the middle joint. With bones of length 1, a root-to-tip
  // distance of 1.414 gives 90 degrees and a goal at distance 1 gives 60, so the joint folds by 30
  // more.
  const float newAngle = TriangleAngle(atLen, abLen, bcLen);
  Transform* hint = TransformOf(_boundHint);
  // The normal of the plane the limb bends in. A straight limb has none, so the hint, then the
  // goal, then a fixed direction not parallel to the limb supplies it.
  glm::vec3 axis = glm::cross(ab, bc);
  if (glm::length(axis) < kEpsilon && hint) axis = glm::cross(hint->Position() - A, bc);
  if (glm::length(axis) < kEpsilon) axis = glm::cross(at, bc);
  if (glm::length(axis) < kEpsilon) axis = glm::cross(ab, std::abs(ab.x) < 0.9f * abLen ? kRight : kForward);
  axis = glm::normalize(axis);
  b->SetRotation(glm::angleAxis(oldAngle - newAngle, axis) * b->Rotation());

  // Swing the root so that the tip lies on the line to the goal.
  const glm::vec3 ac2 = c->Position() - A;
  // The tip's position is read again after the bend, which moved it. A remains valid throughout,
  // since turning the root does not move the root itself.
  if (glm::length(ac2) > kEpsilon && atLen > kEpsilon) a->SetRotation(FromTo(glm::normalize(ac2), at / atLen) * a->Rotation());

  // Turn the limb about that line so the middle joint points toward the hint.
  if (hint && _hintWeight > 0) {
    const glm::vec3 acN = c->Position() - A;
    const float acL = glm::length(acN);
    if (acL > kEpsilon) {
      const glm::vec3 n = acN / acL;
      const glm::vec3 ab2 = b->Position() - A, ah = hint->Position() - A;
      // Only the parts perpendicular to the root-to-tip line count, because a turn about that line
      // leaves the tip where it is.
      const glm::vec3 abProj = ab2 - n * glm::dot(ab2, n), ahProj = ah - n * glm::dot(ah, n);
      const float reach = abLen + bcLen;
      // A middle joint within about 3% of the limb's reach from the line gives no steady direction
      // to turn, so an almost straight limb ignores the hint.
      if (glm::dot(abProj, abProj) > reach * reach * 0.001f && glm::length(ahProj) > kEpsilon) {
        const glm::vec3 u = glm::normalize(abProj), v = glm::normalize(ahProj);
        // For opposite directions the half turn is made about the line itself; another
        // perpendicular axis would throw the tip off the goal.
        const glm::quat turn = glm::dot(u, v) < -1.0f + 1e-6f ? glm::angleAxis(glm::pi<float>(), n) : glm::rotation(u, v);
        a->SetRotation(glm::slerp(glm::quat(1, 0, 0, 0), turn, Clamp01(_hintWeight) * w) * a->Rotation());
      }
    }
  }

  // Comes last because the turns above carry the tip's rotation along with its parents.
  c->SetRotation(Slerp(c->Rotation(), target->Rotation(), w * Clamp01(_targetRotationWeight)));
}

// --- Builder ---------------------------------------------------------------------------

void RigBuilder::Build() {
  _constraints.clear();
  for (RigConstraint* rc : gameObject().GetComponentsInChildren<RigConstraint>(true)) {
    // Must precede Driven, which reports the bound objects.
    rc->Bind();
    _constraints.emplace_back(rc);
    std::vector<Transform*> driven;
    rc->Driven(driven);
    for (Transform* t : driven) {
      // The rest list is not cleared by a rebuild, so a bone keeps its first recorded placement
      // and not one that a constraint has since moved.
      const bool known = std::any_of(_rest.begin(), _rest.end(), [t](const Rest& r) { return r.object.Get() == &t->gameObject(); });
      if (!known) _rest.push_back({&t->gameObject(), t->LocalRotation(), t->LocalPosition()});
    }
  }
  _built = true;
}

void RigBuilder::Evaluate() {
  if (!_built) Build();
  Animator* animator = GetComponent<Animator>();
  if (animator && !animator->IsActiveAndEnabled()) animator = nullptr;
  for (const Rest& r : _rest) {
    GameObject* g = r.object.Get();
    if (!g || (animator && animator->DrivesBone(&g->transform()))) continue;
    // Without this reset each solve would start from the last result: a half-weight aim 40 degrees
    // off would be 20 off after one frame and 10 after the next. Bones the animator drives are
    // skipped so that its pose survives.
    g->transform().SetLocalRotation(r.rotation);
    g->transform().SetLocalPosition(r.position);
  }
  for (const Handle<RigConstraint>& h : _constraints) {
    RigConstraint* c = h.Get();
    // Checked at each evaluation, so switching a constraint on or off needs no rebuild.
    if (!c || !c->Enabled() || !c->gameObject().ActiveInHierarchy()) continue;
    c->Solve();
  }
}

void RigBuilder::OnFirstFrame() {
  // Records the rest placements before this builder's constraints first move the bones, unless an
  // earlier Evaluate has already done so.
  if (!_built) Build();
}

void RigBuilder::OnAfterFrame() {
  Animator* animator = GetComponent<Animator>();
  if (animator && animator->IsActiveAndEnabled()) return;  // it evaluates the rig after its pose
  Evaluate();
}

}  // namespace engine
