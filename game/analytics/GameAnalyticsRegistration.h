#pragma once
// Registers the game's analytics components for loading.
void RegisterGameAnalyticsTypes();
