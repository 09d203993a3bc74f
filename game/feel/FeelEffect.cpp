#include "game/feel/FeelEffect.h"

#include <algorithm>

#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

void FeelEffect::Describe(engine::TypeBuilder<FeelEffect>& t) {
  t.Field("_lifeTime", &FeelEffect::_lifeTime)
      .Field("_startScale", &FeelEffect::_startScale)
      .Field("_endScale", &FeelEffect::_endScale)
      .Field("_startColor", &FeelEffect::_startColor)
      .Field("_endColor", &FeelEffect::_endColor)
      .Field("_hold", &FeelEffect::_hold)
      .Field("_length", &FeelEffect::_length);
}

void FeelEffect::OnCreate() {
  for (engine::MeshRenderer* r : gameObject().GetComponentsInChildren<engine::MeshRenderer>(true)) {
    r->Material();  // its own colour from now on, so that fading one copy leaves the others alone
    _renderers.emplace_back(r);
  }
  ShowMeshes(false);
}

// The copy stays active between plays and only its meshes come and go: switching a whole
// object on and off costs allocations that a steady frame must not make.
void FeelEffect::ShowMeshes(bool shown) {
  for (const auto& h : _renderers)
    if (engine::MeshRenderer* r = h.Get()) r->SetEnabled(shown);
}

void FeelEffect::Play(const glm::vec3& position, const glm::quat& rotation, float size) {
  _follow = nullptr;
  _size = size;
  _age = 0;
  _playing = true;
  transform().SetPositionAndRotation(position, rotation);
  ShowMeshes(true);
  Show(0);
}

void FeelEffect::PlayTrail(const glm::vec3& from, engine::GameObject& bullet) {
  Play(from, bullet.transform().Rotation());
  _follow = &bullet;
  _from = from;
  _head = from;
  _direction = bullet.transform().Forward();
  Stretch();
}

void FeelEffect::Stop() {
  _playing = false;
  _follow = nullptr;
  ShowMeshes(false);
}

void FeelEffect::OnFrame() {
  if (!_playing) return;
  _age += time().DeltaTime();
  if (_age >= _lifeTime) {
    Stop();
    return;
  }
  Show(_lifeTime > 0 ? _age / _lifeTime : 1);
}

void FeelEffect::Show(float t) {
  const float fade = _hold < 1 ? std::clamp((t - _hold) / (1 - _hold), 0.0f, 1.0f) : 0.0f;
  const glm::vec4 color = glm::mix(_startColor, _endColor, fade);
  for (const auto& h : _renderers)
    if (engine::MeshRenderer* r = h.Get()) r->Material().color = color;
  if (_length > 0) {
    Stretch();
    return;
  }
  transform().SetLocalScale(glm::mix(_startScale, _endScale, t) * _size);
}

// The trail runs from its tail (at most `_length` behind the head) to the bullet.
void FeelEffect::Stretch() {
  if (const engine::GameObject* bullet = _follow.Get()) {
    _head = bullet->transform().Position();
    const glm::vec3 flown = _head - _from;
    if (glm::dot(flown, flown) > 1e-8f) _direction = glm::normalize(flown);
  }
  const float flown = glm::distance(_head, _from);
  const float length = std::min(flown, _length);
  const glm::vec3 tail = _head - _direction * length;
  transform().SetPositionAndRotation(tail, engine::LookRotation(_direction));
  const float t = _lifeTime > 0 ? std::clamp(_age / _lifeTime, 0.0f, 1.0f) : 1.0f;
  const glm::vec3 width = glm::mix(_startScale, _endScale, t);
  transform().SetLocalScale({width.x, width.y, std::max(length, 1e-3f)});
}
