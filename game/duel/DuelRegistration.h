#pragma once

// Registers the duel components and configuration assets for copying and loading.
void RegisterDuelTypes();
