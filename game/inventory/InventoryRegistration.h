#pragma once

// Registers the inventory components for copying and loading.
void RegisterInventoryTypes();
