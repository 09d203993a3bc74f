#pragma once

// Registers the weapon components and configuration assets for copying and loading.
void RegisterWeaponsTypes();
