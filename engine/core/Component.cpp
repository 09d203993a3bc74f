/*
 * Gives a component access to its object's world and ties its routines and delayed calls to its
 * own lifetime. The world does the scheduling; the component keeps handles so that its routines
 * can be stopped together.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

bool Component::IsBeingDestroyed() const { return _destroyed || _gameObject->IsBeingDestroyed(); }

Transform& Component::transform() const { return _gameObject->transform(); }
World& Component::world() const { return _gameObject->world(); }
Time& Component::time() const { return _gameObject->world().time(); }

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  if (_gameObject && !_gameObject->IsTemplate()) world().RefreshComponent(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (_destroyed || !_gameObject) return {};
  // From eight handles on, finished ones are swept out first, so the list does not grow with every
  // routine started.
  if (_routines.size() >= 8) std::erase_if(_routines, [](const RoutineHandle& h) { return !h.IsRunning(); });
  RoutineHandle h = world().routines().Start(this, std::move(routine));
  if (h.IsRunning()) _routines.push_back(h);
  return h;
}

void Component::StopRoutine(RoutineHandle& handle) { handle.Stop(); }

void Component::StopAllRoutines() {
  // Taken out first, so a Stop that reaches back into _routines cannot disturb this loop.
  auto routines = std::move(_routines);
  _routines.clear();
  for (auto& h : routines) h.Stop();
}

void Component::Invoke(std::function<void()> fn, float delay) {
  World& w = world();
  w._delayed.push_back({Handle<Object>(static_cast<Object*>(this)), w.time().FrameTime() + delay, std::move(fn)});
}

}  // namespace engine
