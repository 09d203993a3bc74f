#pragma once
// The shipped debug screen in a scene of the game's installers, with the debug core and the
// command extender injected as the game scene does it.

#include <memory>
#include <string>

#include "app/SignalsInstaller.h"
#include "engine/ui/Graphic.h"
#include "framework/debug/CommandsExtenderSO.h"
#include "framework/debug/DebugConsole.h"
#include "framework/debug/DebugCore.h"
#include "framework/debug/DebugScreen.h"
#include "framework/debug/ErrorViewUIController.h"
#include "tests/shell/screens/ShellFixture.h"

namespace testing_support {

class ConsoleWorld : public ShellWorld {
 public:
  ConsoleWorld() : ShellWorld(std::make_shared<MemoryStore>(), false) {
    Tavrin::Debug::DebugCore::CommandTypes().clear();  // the list lives for the process
    core = db.LoadConfig<Tavrin::Debug::DebugCore>("configs/debug_core.json");
    extender = db.LoadConfig<TavrinDemo::Debug::CommandsExtenderSO>("configs/commands_extender.json");
    scene->GetComponent<TavrinDemo::Signals::Common::SignalsInstaller>()->injectableSOs = {core, extender};
    Start();
    // The log keeps its latest lines for the process: the console starts with none of them,
    // so that each test sees its own lines alone.
    engine::Log::ClearRecent();
    root = &Add("prefabs/debug/console.json");
    screen = root->GetComponent<Tavrin::Debug::DebugScreen>();
    console = root->GetComponent<Tavrin::Debug::DebugConsole>();
    Frame();
  }

  engine::GameObject& Child(const std::string& name) const { return *Find(*root, name); }
  Tavrin::Debug::ErrorViewUIController& DetailView() const { return *console->errorView; }
  bool DetailShown() const { return DetailView().Canvas()->Enabled(); }
  // The shown lines' texts, oldest first.
  std::vector<std::string> ShownLines() const {
    std::vector<std::string> out;
    for (const auto& m : console->Messages())
      if (m.line && m.line->gameObject().ActiveSelf()) out.push_back(m.line->Text());
    return out;
  }
  float ScrollPosition() const { return console->consoleScrollRect->VerticalNormalizedPosition(); }

  std::shared_ptr<Tavrin::Debug::DebugCore> core;
  std::shared_ptr<TavrinDemo::Debug::CommandsExtenderSO> extender;
  engine::GameObject* root = nullptr;
  Tavrin::Debug::DebugScreen* screen = nullptr;
  Tavrin::Debug::DebugConsole* console = nullptr;
};

}  // namespace testing_support
