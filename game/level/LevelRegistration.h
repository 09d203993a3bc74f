#pragma once
// Registers the level-flow components for copying and loading.
void RegisterLevelTypes();
