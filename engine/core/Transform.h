#pragma once
// Placement of a game object: local position, rotation and scale under a parent.

#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/MathUtil.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : _owner(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *_owner; }

  // Local values.
  const glm::vec3& LocalPosition() const { return _localPosition; }
  void SetLocalPosition(const glm::vec3& p) { _localPosition = p; }
  const glm::quat& LocalRotation() const { return _localRotation; }
  void SetLocalRotation(const glm::quat& q) { _localRotation = glm::normalize(q); }
  const glm::vec3& LocalScale() const { return _localScale; }
  void SetLocalScale(const glm::vec3& s) { _localScale = s; }
  glm::vec3 LocalEulerAngles() const { return EulerFromQuat(_localRotation); }
  void SetLocalEulerAngles(const glm::vec3& d) { _localRotation = QuatFromEuler(d); }

  // World values.
  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& p);
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& q);
  glm::vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
  void SetEulerAngles(const glm::vec3& d) { SetRotation(QuatFromEuler(d)); }
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetPosition(p);
    SetRotation(q);
  }
  // Approximate world scale (exact without rotated non-uniform parents).
  glm::vec3 LossyScale() const;

  glm::vec3 Right() const { return Rotation() * kRight; }
  glm::vec3 Up() const { return Rotation() * kUp; }
  glm::vec3 Forward() const { return Rotation() * kForward; }
  // Points +Z along `direction`, keeping world up as the up hint.
  void SetForward(const glm::vec3& direction) { SetRotation(LookRotation(direction, kUp)); }

  void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = kUp);
  void LookAt(const Transform& target, const glm::vec3& worldUp = kUp) { LookAt(target.Position(), worldUp); }
  // Turns by Euler angles in its own axes (self) or in world axes.
  void Rotate(const glm::vec3& eulerDegrees, bool selfSpace = true);
  void Rotate(const glm::vec3& axis, float degrees, bool selfSpace = true);
  void Translate(const glm::vec3& delta, bool selfSpace = false);

  glm::mat4 LocalMatrix() const;
  glm::mat4 LocalToWorldMatrix() const;
  glm::mat4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const { return Rotation() * d; }
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(Rotation()) * d; }

  // Hierarchy.
  Transform* Parent() const { return _parent; }
  // keepWorld: the object keeps its world placement; otherwise its local values stay.
  void SetParent(Transform* parent, bool keepWorld = true);
  std::size_t ChildCount() const { return _children.size(); }
  Transform& GetChild(std::size_t i) const { return *_children.at(i); }
  const std::vector<Transform*>& Children() const { return _children; }
  std::size_t SiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  bool IsChildOf(const Transform& ancestor) const;
  Transform& Root();
  Transform* Find(std::string_view childName) const;  // direct children, by name

 private:
  friend class GameObject;
  friend class World;
  void DetachFromParent();

  GameObject* _owner;
  glm::vec3 _localPosition{0, 0, 0};
  glm::quat _localRotation{1, 0, 0, 0};
  glm::vec3 _localScale{1, 1, 1};
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
};

}  // namespace engine
