/*
 * Runs timed changes of a transform's local scale. The factory functions build a tween, set its
 * weak self reference and hand it to the world's tween system, which advances the tweens it holds
 * at each frame start. Each step turns elapsed time into progress from 0 to 1 for the subclass's
 * Apply, and every ending passes through Finish, which fires callbacks and wakes waiters. Finished
 * tweens stay in the system's list until the next frame start sweeps them out.
 */
#include "engine/ui/Tween.h"

#include <cstdint>  // tweeny needs it first
#include <tweeny/tweeny.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

Tween::Tween(GameObject& target, float duration) : _target(&target), _duration(std::max(duration, 0.0f)) {}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (_completed) {
    fn();  // already over: run at once rather than never
  } else if (!_done) {
    // Kept until Finish; a tween that ends without completing drops these unrun.
    _onComplete.push_back(std::move(fn));
  }
  return *this;
}

void Tween::Advance(float dt) {
  if (_done) return;
  if (!_target) {
    Finish(false);
    return;
  }
  // Negative steps count as zero, and elapsed time never passes the duration. A zero duration
  // makes the first step the last one, so the division below is never reached with a zero divisor.
  _elapsed = std::min(_elapsed + std::max(dt, 0.0f), _duration);
  // Frame times are single precision: ten steps of 0.02 must end a 0.2 s tween.
  const bool last = _elapsed + 1e-5f >= _duration;
  Apply(last ? 1.0f : _elapsed / _duration);
  if (last) Finish(true);
}

void Tween::Kill(bool complete) {
  if (_done) return;
  if (complete && _target) {
    _elapsed = _duration;
    Apply(1.0f);
  }
  Finish(complete);
}

void Tween::Finish(bool completed) {
  // The flags are set before any callback runs, so a callback that calls Kill on this tween does
  // nothing, and one that calls OnComplete after completion runs its function at once.
  _done = true;
  _completed = completed;
  auto self = _self.lock();  // callbacks may drop the last outside reference
  // Both lists are moved out first, so nothing a callback does to the tween can disturb the loops
  // below.
  auto callbacks = std::move(_onComplete);
  auto waiters = std::move(_waiters);
  if (completed)
    for (auto& fn : callbacks) {
      // A throwing callback is logged, so the remaining callbacks and the waiters still get their
      // turn.
      try {
        fn();
      } catch (const std::exception& e) {
        Log::Exception(e);
      }
    }
  for (auto& c : waiters) c.Resume();
}

void Tween::CancelWaiters() {
  auto waiters = std::move(_waiters);
  for (auto& c : waiters) c.Cancel();
}

template <class T, class... A>
std::shared_ptr<T> MakeTween(A&&... args) {
  std::shared_ptr<T> t(new T(std::forward<A>(args)...));
  // Completion and Finish lock this weak reference; being weak, it does not keep the tween alive
  // by itself.
  t->_self = t;
  return t;
}

namespace {

class ScaleTween final : public Tween {
 public:
  ScaleTween(Transform& t, float to, float duration)
      : Tween(t.gameObject(), duration),
        _from(t.LocalScale().x),
        _to(to),
        _curve(tweeny::from(_from).to(_to).during(1000).via(tweeny::easing::quadraticOut)) {}

 protected:
  void Apply(float progress) override {
    GameObject* g = Target();
    if (!g) return;
    // The curve is sought by fraction, so its own length of 1000 does not affect timing. Easing
    // out from 0 to 1 gives 0.75 at half progress; the last step bypasses the curve to write the
    // target exactly.
    const float s = progress >= 1.0f ? _to : _curve.seek(progress, true);
    g->transform().SetLocalScale(glm::vec3(s));
  }

 private:
  float _from, _to;
  tweeny::tween<float> _curve;
};

// A damped oscillation around the start scale; tweeny has no punch, so it is written here.
class PunchTween final : public Tween {
 public:
  PunchTween(Transform& t, glm::vec3 punch, float duration, int vibrato, float elasticity)
      : Tween(t.gameObject(), duration),
        _start(t.LocalScale()),
        _punch(punch),
        _vibrato(std::max(vibrato, 1)),
        _elasticity(std::clamp(elasticity, 0.0f, 1.0f)) {}

 protected:
  void Apply(float p) override {
    GameObject* g = Target();
    if (!g) return;
    if (p >= 1.0f) {
      g->transform().SetLocalScale(_start);
      return;
    }
    // vibrato full swings, the first outwards; swings back past the start are scaled by
    // the elasticity; the amplitude falls linearly to zero.
    float wave = std::sin(p * std::numbers::pi_v<float> * 2.0f * static_cast<float>(_vibrato));
    // With one swing and elasticity 0.5, progress 0.25 adds 0.75 of the punch, and progress 0.75
    // subtracts 0.125 of it (1 * 0.5 * 0.25).
    if (wave < 0) wave *= _elasticity;
    g->transform().SetLocalScale(_start + _punch * wave * (1.0f - p));
  }

 private:
  glm::vec3 _start, _punch;
  int _vibrato;
  float _elasticity;
};

TweenSystem& SystemFor(Transform& t) {
  auto* s = t.gameObject().world().GetSystem<TweenSystem>();
  if (!s) throw std::logic_error("tweens need the tween system: call engine::InstallUi(world) at start-up");
  return *s;
}

}  // namespace

TweenHandle TweenScale(Transform& t, float to, float duration) {
  TweenSystem& s = SystemFor(t);
  auto tw = MakeTween<ScaleTween>(t, to, duration);
  s.Add(tw);
  return tw;
}

TweenHandle PunchScale(Transform& t, glm::vec3 punch, float duration, int vibrato, float elasticity) {
  TweenSystem& s = SystemFor(t);
  auto tw = MakeTween<PunchTween>(t, punch, duration, vibrato, elasticity);
  s.Add(tw);
  return tw;
}

void KillTweens(GameObject& target, bool complete) {
  if (auto* s = target.world().GetSystem<TweenSystem>()) s->KillAll(target, complete);
}

void TweenSystem::KillAll(GameObject& target, bool complete) {
  // Works on a copy because Kill may run callbacks that add tweens and so reallocate the list.
  const auto snapshot = _tweens;
  for (auto& t : snapshot)
    if (t->Target() == &target) t->Kill(complete);
}

TweenSystem::~TweenSystem() {
  // The local list keeps every tween alive while cancelled waiters let go of their own handles.
  const auto tweens = std::move(_tweens);
  for (auto& t : tweens) t->CancelWaiters();
}

void TweenSystem::OnFrameStart(World& world) {
  const float scaled = world.time().DeltaTime();
  const float real = world.time().UnscaledDeltaTime();
  // Completions may start new tweens: those take their first step next frame.
  const std::size_t n = _tweens.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Copied, not referenced: a callback that adds a tween may reallocate the vector during
    // Advance.
    TweenHandle t = _tweens[i];
    t->Advance(t->Unscaled() ? real : scaled);
  }
  std::erase_if(_tweens, [](const TweenHandle& t) { return !t->IsActive(); });
}

}  // namespace engine
