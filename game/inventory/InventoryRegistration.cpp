#include "game/inventory/InventoryRegistration.h"

#include "engine/core/Reflection.h"
#include "game/inventory/PlayButton.h"

void RegisterInventoryTypes() { engine::TypeRegistry::Instance().Register<PlayButton>("PlayButton"); }
