#include "engine/di/Context.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine::di {

Context::Context(World& world) : _world(world) {
  _world.SetInjector([this](Component& c) { OnInject(c); });
}

Context::~Context() { _world.SetInjector({}); }

void Context::InstallScene(std::int32_t scene) {
  if (!_installed.insert(scene).second) return;
  // Handles: an installer may destroy objects, other installers among them.
  std::vector<Handle<Installer>> installers;
  for (GameObject* root : _world.RootObjects(scene))
    for (Installer* i : root->GetComponentsInChildren<Installer>(true)) installers.emplace_back(i);
  _container.BeginInstall();
  try {
    for (const Handle<Installer>& h : installers) {
      Installer* i = h.Get();
      if (!i) continue;
      // Objects kept across unloads bring their installers along; those ran already.
      if (std::any_of(_ran.begin(), _ran.end(), [&](const Handle<Installer>& r) { return r.Get() == i; })) continue;
      _ran.push_back(h);
      i->InstallBindings(_container);
    }
  } catch (...) {
    _container.FinishInstall();
    throw;
  }
  _container.FinishInstall();
}

void Context::OnInject(Component& c) {
  const std::int32_t scene = c.gameObject().SceneId();
  InstallScene(scene);
  if (auto* installer = dynamic_cast<Installer*>(&c)) {
    const bool ran = std::any_of(_ran.begin(), _ran.end(), [&](const Handle<Installer>& h) { return h.Get() == installer; });
    if (!ran)
      Log::Error("installer {} on '{}' arrived after its scene finished installing; its bindings are ignored", TypeName(typeid(c)),
                 c.gameObject().Name());
    return;
  }
  _container.InjectComponent(c);
}

void Context::OnFrameStart(World& world) {
  // A scene that is gone (unloaded) installs afresh if it comes back under the same id.
  for (auto it = _installed.begin(); it != _installed.end();) {
    if (!world.HasRootObjects(*it))
      it = _installed.erase(it);
    else
      ++it;
  }
  std::erase_if(_ran, [](const Handle<Installer>& h) { return h.IsNull(); });
}

}  // namespace engine::di
