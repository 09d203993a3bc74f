/*
 * Marks its game object, on creation, as kept across scene unloads.
 */
#include "app/PersistentObject.h"

#include "engine/core/World.h"

namespace Tavrin::Utility {

void PersistentObject::OnCreate() { world().KeepAcrossUnloads(gameObject()); }

}  // namespace Tavrin::Utility
