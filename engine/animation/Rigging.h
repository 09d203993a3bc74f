#pragma once
// Procedural constraints over an animated pose: multi-aim constraints turn bones toward
// weighted targets, two-bone IK constraints put a hand (or foot) on a target. Each has a weight
// in [0, 1]. A rig builder on the character evaluates every constraint below it after the
// animator has written the pose, in hierarchy order; constraints on inactive objects or
// disabled ones are skipped.
//
// Like an animation job, the builder binds each constraint's objects and targets when it
// builds. A target changed afterwards takes effect at the next Build().

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace engine {

class Transform;

class RigConstraint : public Component {
 public:
  float Weight() const { return _weight; }
  // Clamped to [0, 1]; a non-finite weight counts as 0.
  void SetWeight(float weight);

  static void Describe(TypeBuilder<RigConstraint>& t) { t.Field("_weight", &RigConstraint::_weight); }

 protected:
  friend class RigBuilder;
  void OnCreate() override;
  // Takes the current objects and targets for the following evaluations.
  virtual void Bind() = 0;
  virtual void Solve() = 0;
  // The transforms Solve writes.
  virtual void Driven(std::vector<Transform*>& out) const = 0;

  float _weight = 1;
};

struct AimSource {
  Handle<GameObject> object;
  float weight = 1;

  static void Describe(TypeBuilder<AimSource>& t) { t.Field("object", &AimSource::object).Field("weight", &AimSource::weight); }
};

class MultiAimConstraint : public RigConstraint {
 public:
  Transform* ConstrainedObject() const;
  void SetConstrainedObject(Transform* t);
  const std::vector<AimSource>& Sources() const { return _sources; }
  void AddSource(Transform& source, float weight = 1);
  void SetSources(std::vector<AimSource> sources) { _sources = std::move(sources); }
  void ClearSources() { _sources.clear(); }
  // The bone's local axis that points at the target (default +Z, forward).
  const glm::vec3& AimAxis() const { return _aimAxis; }
  void SetAimAxis(const glm::vec3& axis);
  // The largest turn away from the animated pose, in degrees.
  float Limit() const { return _limit; }
  void SetLimit(float degrees) { _limit = degrees; }

  static void Describe(TypeBuilder<MultiAimConstraint>& t) {
    t.Base<RigConstraint>()
        .Field("_constrainedObject", &MultiAimConstraint::_constrainedObject)
        .Field("_sources", &MultiAimConstraint::_sources)
        .Field("_aimAxis", &MultiAimConstraint::_aimAxis)
        .Field("_limit", &MultiAimConstraint::_limit);
  }

 protected:
  void Bind() override;
  void Solve() override;
  void Driven(std::vector<Transform*>& out) const override;

 private:
  Handle<GameObject> _constrainedObject;
  std::vector<AimSource> _sources;
  glm::vec3 _aimAxis{0, 0, 1};
  float _limit = 180;

  Handle<GameObject> _boundObject;
  std::vector<AimSource> _boundSources;
};

class TwoBoneIKConstraint : public RigConstraint {
 public:
  Transform* Root() const;
  Transform* Mid() const;
  Transform* Tip() const;
  void SetBones(Transform& root, Transform& mid, Transform& tip);
  Transform* Target() const;
  void SetTarget(Transform* target);
  // The elbow or knee bends toward the hint when one is set.
  Transform* Hint() const;
  void SetHint(Transform* hint);
  float TargetPositionWeight() const { return _targetPositionWeight; }
  void SetTargetPositionWeight(float w);
  float TargetRotationWeight() const { return _targetRotationWeight; }
  void SetTargetRotationWeight(float w);
  float HintWeight() const { return _hintWeight; }
  void SetHintWeight(float w);

  static void Describe(TypeBuilder<TwoBoneIKConstraint>& t) {
    t.Base<RigConstraint>()
        .Field("_root", &TwoBoneIKConstraint::_root)
        .Field("_mid", &TwoBoneIKConstraint::_mid)
        .Field("_tip", &TwoBoneIKConstraint::_tip)
        .Field("_target", &TwoBoneIKConstraint::_target)
        .Field("_hint", &TwoBoneIKConstraint::_hint)
        .Field("_targetPositionWeight", &TwoBoneIKConstraint::_targetPositionWeight)
        .Field("_targetRotationWeight", &TwoBoneIKConstraint::_targetRotationWeight)
        .Field("_hintWeight", &TwoBoneIKConstraint::_hintWeight);
  }

 protected:
  void Bind() override;
  void Solve() override;
  void Driven(std::vector<Transform*>& out) const override;

 private:
  Handle<GameObject> _root, _mid, _tip, _target, _hint;
  float _targetPositionWeight = 1;
  float _targetRotationWeight = 1;
  float _hintWeight = 1;

  Handle<GameObject> _boundRoot, _boundMid, _boundTip, _boundTarget, _boundHint;
};

class RigBuilder : public Component {
 public:
  // Collects the constraints on this object and below (inactive ones too, so a rig shown
  // later needs no rebuild) and binds their current objects and targets.
  void Build();
  bool IsBuilt() const { return _built; }
  const std::vector<Handle<RigConstraint>>& Constraints() const { return _constraints; }
  // Applies the constraints to the current pose. The animator on this object calls it after
  // writing its pose; without one the builder runs itself after the frame's updates.
  void Evaluate();

 protected:
  void OnFirstFrame() override;
  void OnAfterFrame() override;

 private:
  struct Rest {
    Handle<GameObject> object;
    glm::quat rotation;
    glm::vec3 position;
  };
  std::vector<Handle<RigConstraint>> _constraints;
  // The placement of the driven bones before any constraint touched them: without an
  // animator rewriting them every frame they go back to it before each evaluation.
  std::vector<Rest> _rest;
  bool _built = false;
};

}  // namespace engine
