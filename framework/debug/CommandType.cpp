/*
 * Keeps the debug command types in one map for the whole process, which registration fills and the
 * reading of asset data checks names against. A type has to be registered before an asset that
 * names it is read, or that read throws an error listing the known names.
 */
#include "framework/debug/CommandType.h"

#include <map>

namespace Tavrin::Debug::Commands {

namespace {
// Built on first use, so registering during static initialisation is possible. The transparent
// std::less<> lets Find search by string_view without building a string.
std::map<std::string, CommandType, std::less<>>& Types() {
  static std::map<std::string, CommandType, std::less<>> types;
  return types;
}
}  // namespace

void CommandTypeRegistry::Register(CommandType type) {
  std::string name = type.typeName;
  Types().insert_or_assign(std::move(name), std::move(type));
}

const CommandType* CommandTypeRegistry::Find(std::string_view typeName) {
  const auto it = Types().find(typeName);
  // The pointer outlives later registrations, since map nodes do not move; registering the same
  // name again overwrites the type it points to.
  return it == Types().end() ? nullptr : &it->second;
}

std::string CommandTypeRegistry::Names() {
  std::string names;
  for (const auto& [name, type] : Types()) names += (names.empty() ? "" : ", ") + name;
  return names.empty() ? "none registered" : names;
}

}  // namespace Tavrin::Debug::Commands

namespace engine {

void FieldTraits<Tavrin::Debug::Commands::CommandTypeRef>::Read(const Value& v, Tavrin::Debug::Commands::CommandTypeRef& out,
                                                                FieldContext&) {
  using Tavrin::Debug::Commands::CommandTypeRegistry;
  if (!v.IsString()) ThrowExpected("the name of a debug command type", v);
  if (!CommandTypeRegistry::Find(v.AsString()))
    throw FieldError("", "expected a debug command type (" + CommandTypeRegistry::Names() + "), got \"" + v.AsString() + "\"");
  out.typeName = v.AsString();
}

}  // namespace engine
