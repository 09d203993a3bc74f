#pragma once
// Registers the movement components and configuration assets for copying and loading.
void RegisterMovementTypes();
