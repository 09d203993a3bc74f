#pragma once

// Registers the testers' level tools and their button methods for copying and loading.
void RegisterLevelDebugTypes();
