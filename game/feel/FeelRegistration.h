#pragma once

// Registers the game-feel components (sound, hit feedback) for copying and loading, and the methods buttons
// may call from their configured onClick.
void RegisterFeelTypes();
