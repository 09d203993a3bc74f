/*
 * Implements the type-erased half of the signal bus. The header's templates reduce a signal type
 * to an id and a type_info; Declare records both, and Dynamic uses them to find the handlers when
 * a signal's run-time type differs from its static one. A lookup that fails throws with the
 * readable type name.
 */
#include "engine/di/SignalBus.h"

#include <atomic>
#include <cstdlib>

#include <cxxabi.h>

namespace engine::di {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = (status == 0 && d) ? d : type.name();
  std::free(d);
  return out;
}

std::uint32_t detail::NextSignalTypeId() {
  static std::atomic<std::uint32_t> next{0};
  return next++;
}

void SignalBus::ThrowUndeclared(const std::type_info& type, const char* what) {
  throw UndeclaredSignalError("cannot " + std::string(what) + " signal " + TypeName(type) + ": it was not declared on this bus");
}

void SignalBus::Declare(std::uint32_t id, const std::type_info& type) {
  if (id >= _types.size()) _types.resize(id + 1);
  TypeEntry& t = _types[id];
  t.type = &type;
  t.declared = true;
  _byType[std::type_index(type)] = id;
}

void SignalBus::Dynamic(const std::type_info& type, const void* mostDerived, bool withInterfaces) {
  // The debug console fires the same few types again and again: remember the last one.
  if (&type != _lastDynamicType) {
    auto it = _byType.find(std::type_index(type));
    if (it == _byType.end() || !_types[it->second].declared) ThrowUndeclared(type, "fire");
    // Set only after the check, so an undeclared type throws each time and never enters the cache.
    _lastDynamicType = &type;
    _lastDynamicId = it->second;
  }
  Deliver(_types[_lastDynamicId], mostDerived, withInterfaces);
}

}  // namespace engine::di
