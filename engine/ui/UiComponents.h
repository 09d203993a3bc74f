#pragma once
// Registers the user-interface components under their data names (for loading and copying)
// and their parameterless methods for listeners configured in data.

namespace engine {
void RegisterUiComponents();
}  // namespace engine
