#pragma once
// The desktop's backends of the services the composition root adds as world systems
// (app/PlatformServices.cpp includes this through the platform's include folder).

#include "engine/platform/desktop/DesktopNotificationService.h"

namespace engine {
using PlatformNotificationService = DesktopNotificationService;
}
