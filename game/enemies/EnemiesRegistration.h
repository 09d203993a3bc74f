#pragma once

// Registers the enemy components for copying and loading.
void RegisterEnemiesTypes();
