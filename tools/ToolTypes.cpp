#include "tools/ToolTypes.h"

// The app's list of every module's registration function, once the app has one.
#if __has_include("app/RegisterTypes.h")
#include "app/RegisterTypes.h"
#define SWAYSHOT_APP_TYPES 1
#endif

namespace tools {

void RegisterAllTypes() {
#ifdef SWAYSHOT_APP_TYPES
  app::RegisterTypes();
#endif
}

}  // namespace tools
