#pragma once
// Adds command types to the debug console's parser, a configuration asset. The signals
// installer lists it with the injectable assets; when it is injected (enabled) it logs its
// type and appends its types to DebugCore::CommandTypes(), again each time it is enabled.

#include <vector>

#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "framework/debug/CommandType.h"

namespace TavrinDemo::Debug {

class CommandsExtenderSO : public engine::di::Injectable {
 public:
  static constexpr const char* kTypeName = "CommandsExtenderSO";
  static constexpr const char* kMenuPath = "Tavrin/Commands Extender SO";
  static constexpr const char* kDefaultName = "Commands Extender";

  const std::vector<Tavrin::Debug::Commands::CommandTypeRef>& AdditionalCommandTypes() const { return _additionalCommandTypes; }

  void Inject(engine::di::Container& container) override;
  void OnEnable();

  static void Describe(engine::TypeBuilder<CommandsExtenderSO>& t) {
    t.Implements<engine::di::Injectable>().Field("_additionalCommandTypes", &CommandsExtenderSO::_additionalCommandTypes);
  }

 private:
  std::vector<Tavrin::Debug::Commands::CommandTypeRef> _additionalCommandTypes{{"SignalCommand"}};
};

}  // namespace TavrinDemo::Debug
