#pragma once
// A group of objects that virtual cameras follow or look at as one: the weighted centre of
// its members. An empty group (or one whose members are all gone or weigh nothing) stands
// at its own object's position.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {

class CameraTargetGroup : public Component {
 public:
  struct Target {
    Handle<GameObject> target;
    float weight = 1;
    float radius = 1;  // how much room the member needs around it

    static void Describe(TypeBuilder<Target>& t) {
      t.Field("target", &Target::target).Field("weight", &Target::weight).Field("radius", &Target::radius);
    }
  };

  // Adding an object that is already a member changes nothing.
  void AddMember(Transform& member, float weight, float radius);
  const std::vector<Target>& Members() const { return _members; }
  void SetMembers(std::vector<Target> members) { _members = std::move(members); }

  // The weighted centre of the members that still exist and weigh more than 0.
  glm::vec3 Position() const;
  // The radius of a sphere about Position() holding every such member with its own radius
  // (0 for an empty group).
  float Radius() const;
  bool IsEmpty() const;

  static void Describe(TypeBuilder<CameraTargetGroup>& t) { t.Field("_members", &CameraTargetGroup::_members); }

 private:
  std::vector<Target> _members;
};

}  // namespace engine
