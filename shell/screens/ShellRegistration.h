#pragma once

// Registers the application screens (and the screen base's Open/Close methods) for copying
// and loading.
void RegisterShellTypes();
