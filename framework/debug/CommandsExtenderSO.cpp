#include "framework/debug/CommandsExtenderSO.h"

#include "engine/core/Log.h"
#include "framework/debug/DebugCore.h"

namespace TavrinDemo::Debug {

using Tavrin::Debug::Commands::CommandTypeRegistry;

void CommandsExtenderSO::Inject(engine::di::Container&) { OnEnable(); }

void CommandsExtenderSO::OnEnable() {
  engine::Log::Info("{} enabled", kTypeName);
  auto& types = Tavrin::Debug::DebugCore::CommandTypes();
  for (const auto& ref : _additionalCommandTypes) {
    // Asset data is checked as it is read; a type named by code may not be registered.
    if (const auto* type = CommandTypeRegistry::Find(ref.typeName))
      types.push_back(*type);
    else
      engine::Log::Error("{}: no debug command type is registered as \"{}\" ({})", kTypeName, ref.typeName,
                         CommandTypeRegistry::Names());
  }
}

}  // namespace TavrinDemo::Debug
