#pragma once
// Tweens of transforms, advanced by the tween system at each frame start on scaled time
// (or real time, SetUnscaled). A tween writes its exact end value on its last step, then runs
// its completion callbacks and resumes whoever awaits it. Killing a tween stops it where it
// is (or at its end value when asked) and also resumes its awaiters, so nobody waits forever;
// a tween whose object is destroyed is killed. Tasks and routines await it through
// continuations: a routine stopped while it waits is simply not resumed, and awaiters of a
// tween that goes away unfinished (its world ends) are cancelled.
//
//   auto grow = engine::TweenScale(popup.transform(), 1.0f, 0.2f);
//   grow->OnComplete([&] { engine::PunchScale(popup.transform(), {0.1f, 0.1f, 0.1f}, 0.5f, 2, 1); });
//   co_await grow->Completion();

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Continuation.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class Transform;
class GameObject;

class Tween {
 public:
  virtual ~Tween() = default;  // unfinished: dropping the waiters cancels them

  bool IsActive() const { return !_done; }
  bool IsComplete() const { return _completed; }
  float Duration() const { return _duration; }
  float Elapsed() const { return _elapsed; }
  GameObject* Target() const { return _target.Get(); }

  Tween& OnComplete(std::function<void()> fn);
  Tween& SetUnscaled(bool unscaled) {
    _unscaled = unscaled;
    return *this;
  }
  // Stops the tween; with `complete` it jumps to its end value and runs its callbacks first.
  void Kill(bool complete = false);

  struct Awaiter {
    std::shared_ptr<Tween> tween;
    bool await_ready() const noexcept { return !tween || tween->_done; }
    void await_suspend(Continuation c) { tween->_waiters.push_back(std::move(c)); }
    void await_resume() const noexcept {}
  };
  // co_await tween->Completion(): resumes when the tween completes or is killed.
  Awaiter Completion() { return Awaiter{_self.lock()}; }

  // Advances by dt seconds; the tween system calls it.
  void Advance(float dt);
  // Cancels whoever awaits it without resuming them (its tween system is going away).
  void CancelWaiters();
  bool Unscaled() const { return _unscaled; }

 protected:
  Tween(GameObject& target, float duration);
  // progress in [0, 1]; 1 must write the exact end value.
  virtual void Apply(float progress) = 0;

 private:
  template <class T, class... A>
  friend std::shared_ptr<T> MakeTween(A&&... args);
  void Finish(bool completed);

  Handle<GameObject> _target;
  float _duration;
  float _elapsed = 0;
  bool _unscaled = false;
  bool _done = false;
  bool _completed = false;
  std::vector<std::function<void()>> _onComplete;
  std::vector<Continuation> _waiters;
  std::weak_ptr<Tween> _self;
};

using TweenHandle = std::shared_ptr<Tween>;

// The transform's uniform local scale from its current x scale to `to` (ease out).
TweenHandle TweenScale(Transform& t, float to, float duration);
// Shakes the local scale by up to `punch` around its current value and back: `vibrato`
// oscillations over the duration, dying out linearly; `elasticity` (0..1) is how far each
// swing goes back past the start. Ends exactly at the start scale.
TweenHandle PunchScale(Transform& t, glm::vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
// Kills every tween of the object.
void KillTweens(GameObject& target, bool complete = false);

class TweenSystem : public System {
 public:
  // Its world is ending: awaiters of unfinished tweens are cancelled, never resumed, since the
  // awaiting frames keep their tweens alive and would otherwise wait for ever.
  ~TweenSystem() override;
  void OnFrameStart(World& world) override;
  void Add(TweenHandle t) { _tweens.push_back(std::move(t)); }
  void KillAll(GameObject& target, bool complete);
  std::size_t ActiveCount() const { return _tweens.size(); }

 private:
  std::vector<TweenHandle> _tweens;
};

}  // namespace engine
