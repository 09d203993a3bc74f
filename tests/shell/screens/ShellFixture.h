#pragma once
// A scene of the game's installers (signals, saves, the shipped localisation table and a
// recording address opener) with the shipped screen templates copied into it, on a headless
// world with the user-interface system. Taps are pointer presses at a widget's centre.

#include <memory>
#include <string>
#include <vector>

#include "app/Bootstrap.h"
#include "app/GameSignalsInstaller.h"
#include "app/SaveManagerInstaller.h"
#include "app/SceneAssetInstallers.h"
#include "app/SignalsInstaller.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/di/Installer.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "framework/localization/LocalizationManagerSO.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

struct RecordingOpener : engine::IUrlOpener {
  std::vector<std::string> opened;
  bool browser = true;  // whether a browser takes the address
  bool OpenUrl(const std::string& url) override {
    opened.push_back(url);
    return browser;
  }
};

class RecordingOpenerInstaller : public engine::di::Installer {
 public:
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  void InstallBindings(engine::di::Container& c) override { c.BindInstance<engine::IUrlOpener, RecordingOpener>(opener); }
};

class ShellWorld : public TestWorld {
 public:
  // Unless `start` is false the scene starts at once; otherwise add to it, then Start().
  explicit ShellWorld(std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>(), bool start = true)
      : prefs(std::move(store)),
        ctx(app::Bootstrap(*this, prefs)),
        ui(engine::InstallUi(*this)),
        db(AddSystem<engine::AssetDatabase>(*this, SWAYSHOT_SOURCE_DIR "/assets")) {
    table = db.LoadConfig<Tavrin::Services::Localization::LocalizationManagerSO>("localization/Localization.json");
    scene = &CreateObject("Scene context");
    scene->SetActive(false);
    scene->AddComponent<TavrinDemo::Signals::Common::SignalsInstaller>();
    scene->AddComponent<GameSignalsInstaller>();
    scene->AddComponent<SaveManagerInstaller>();
    scene->AddComponent<SceneAssetInstallers>().localization = table;
    opener = scene->AddComponent<RecordingOpenerInstaller>().opener;
    if (start) Start();
  }

  // Installs the scene and switches it on.
  void Start() {
    scene->SetActive(true);
    bus = &ctx.container().Resolve<engine::di::SignalBus>();
  }

  // A copy of a shipped template, live in the scene.
  engine::GameObject& Add(const std::string& path) { return Instantiate(db.LoadTemplate(path)); }
  template <class T>
  T& AddScreen(const std::string& path) {
    return *Add(path).GetComponent<T>();
  }

  // A press and release at the centre of the object's rectangle, over two frames.
  void Tap(const engine::GameObject& target) {
    // Rectangles are y up from the bottom; pointer positions y down from the top.
    const glm::vec2 c = target.GetComponent<engine::RectTransform>()->ScreenRect().Center();
    const glm::vec2 at{c.x, ui.ScreenSize().y - c.y};
    input().PointerDown(at);
    Frame();
    input().PointerUp(at);
    Frame();
  }
  void TapChild(const engine::GameObject& root, const std::string& name) { Tap(*Find(root, name)); }

  // The first descendant of `root` (itself included) with that name.
  static engine::GameObject* Find(const engine::GameObject& root, const std::string& name);
  // Texts of every drawn label under `root`.
  std::vector<std::string> VisibleTexts(const engine::GameObject& root) const;

  std::shared_ptr<MemoryStore> prefs;
  engine::di::Context& ctx;
  engine::UiSystem& ui;
  engine::AssetDatabase& db;
  std::shared_ptr<Tavrin::Services::Localization::LocalizationManagerSO> table;
  engine::GameObject* scene = nullptr;
  std::shared_ptr<RecordingOpener> opener;
  engine::di::SignalBus* bus = nullptr;
};

inline engine::GameObject* ShellWorld::Find(const engine::GameObject& root, const std::string& name) {
  if (root.Name() == name) return const_cast<engine::GameObject*>(&root);
  for (engine::Transform* child : root.transform().Children())
    if (engine::GameObject* g = Find(child->gameObject(), name)) return g;
  return nullptr;
}

inline std::vector<std::string> ShellWorld::VisibleTexts(const engine::GameObject& root) const {
  std::vector<std::string> out;
  for (engine::TextLabel* label : root.GetComponentsInChildren<engine::TextLabel>())
    if (label->IsDrawn()) out.push_back(label->Text());
  return out;
}

}  // namespace testing_support
