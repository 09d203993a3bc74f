#pragma once
// Registers the debug console's components and configuration assets with the type registry,
// and the methods its buttons call from data.

namespace Tavrin::Debug {
void RegisterDebugConsoleTypes();
}  // namespace Tavrin::Debug
