/*
 * Wraps the SWAYSHOT_BUILD_ID macro in a function, so callers need only app/BuildId.h.
 */
#include "app/BuildId.h"

#include "app/BuildIdValue.h"

namespace app {

const char* BuildId() { return SWAYSHOT_BUILD_ID; }

}  // namespace app
