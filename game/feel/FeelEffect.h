#pragma once
// One short effect of the hit feedback (a muzzle flash, a tracer, sparks, a headshot flash):
// over its lifetime it grows from its start to its end scale and, after holding its start
// colour for a while, fades to its end colour (every mesh under it), then hides so that its pool can play it again. A tracer
// follows its bullet: it stretches from where the bullet was fired, at most `_length` long,
// up to the bullet, and after the bullet has gone it fades where it is.
// Lifetimes count scaled time, so a headshot's slow motion slows them as well.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {
class MeshRenderer;
}

class FeelEffect : public engine::Component {
 public:
  // Starts it again at a place (forward along `rotation`'s +z), scaled by `size`.
  void Play(const glm::vec3& position, const glm::quat& rotation, float size = 1);
  // Starts it as a trail of `bullet`, from `from`.
  void PlayTrail(const glm::vec3& from, engine::GameObject& bullet);
  // Ends it at once.
  void Stop();

  bool Playing() const { return _playing; }
  float Age() const { return _age; }
  float LifeTime() const { return _lifeTime; }

  static void Describe(engine::TypeBuilder<FeelEffect>& t);

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void Show(float t);
  void ShowMeshes(bool shown);
  void Stretch();

  float _lifeTime = 0.1f;  // scaled seconds
  glm::vec3 _startScale{1, 1, 1};
  glm::vec3 _endScale{1, 1, 1};
  glm::vec4 _startColor{1, 1, 1, 1};
  glm::vec4 _endColor{1, 1, 1, 0};
  float _hold = 0;    // the share of its lifetime it shows its start colour before fading
  float _length = 0;  // a trail's longest stretch; 0 for an effect that stays put

  std::vector<engine::Handle<engine::MeshRenderer>> _renderers;
  engine::Handle<engine::GameObject> _follow;
  glm::vec3 _from{0}, _head{0}, _direction{0, 0, 1};
  float _size = 1, _age = 0;
  bool _playing = false;
};
