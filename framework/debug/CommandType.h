#pragma once
// How the command line knows a command type: the verb that picks it, its help text, the
// values it takes (by position, or as options written `--name value`) and how to make one.
// Types are registered by name at start-up, so configuration assets can list them:
//
//   CommandTypeRegistry::Register(CommandType::Of<SignalCommand>("SignalCommand", "signal", "Fires a signal")
//                                     .Positional("SignalName", "which signal", &SignalCommand::SetSignalName));

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Reflection.h"
#include "framework/debug/ICommand.h"

namespace Tavrin::Debug::Commands {

struct CommandValue {
  std::string name;
  std::string help;
  bool required = true;
  bool option = false;  // `--name value` rather than by position
  std::function<void(ICommand&, const std::string&)> assign;
};

struct CommandType {
  std::string typeName;  // the name asset data uses ("SignalCommand")
  std::string verb;
  std::string help;
  std::vector<CommandValue> values;  // positional ones in their order
  std::function<std::unique_ptr<ICommand>()> create;

  template <class T>
  static CommandType Of(std::string typeName, std::string verb, std::string help) {
    static_assert(std::is_base_of_v<ICommand, T> && std::is_default_constructible_v<T>);
    return CommandType{std::move(typeName), std::move(verb), std::move(help), {}, [] { return std::make_unique<T>(); }};
  }
  template <class T>
  CommandType& Positional(std::string name, std::string valueHelp, void (T::*set)(const std::string&), bool required = true) {
    values.push_back({std::move(name), std::move(valueHelp), required, false, Assign(set)});
    return *this;
  }
  template <class T>
  CommandType& Option(std::string name, std::string valueHelp, void (T::*set)(const std::string&)) {
    values.push_back({std::move(name), std::move(valueHelp), false, true, Assign(set)});
    return *this;
  }

 private:
  template <class T>
  static std::function<void(ICommand&, const std::string&)> Assign(void (T::*set)(const std::string&)) {
    static_assert(std::is_base_of_v<ICommand, T>);
    return [set](ICommand& c, const std::string& v) { (static_cast<T&>(c).*set)(v); };
  }
};

// The command types by name, filled at start-up.
class CommandTypeRegistry {
 public:
  // A second type of the same name replaces the first.
  static void Register(CommandType type);
  // Null for a name nobody registered.
  static const CommandType* Find(std::string_view typeName);
  // The registered names, comma-separated, for messages.
  static std::string Names();
};

// A command type named in asset data; reading it checks the name is registered.
struct CommandTypeRef {
  std::string typeName;
};

}  // namespace Tavrin::Debug::Commands

namespace engine {

template <>
struct FieldTraits<Tavrin::Debug::Commands::CommandTypeRef> {
  static Value Write(const Tavrin::Debug::Commands::CommandTypeRef& v, FieldContext&) { return v.typeName; }
  static void Read(const Value& v, Tavrin::Debug::Commands::CommandTypeRef& out, FieldContext&);
  static void Copy(Tavrin::Debug::Commands::CommandTypeRef& d, const Tavrin::Debug::Commands::CommandTypeRef& s, const Remap&) {
    d = s;
  }
};

}  // namespace engine
