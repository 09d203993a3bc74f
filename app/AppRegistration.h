#pragma once
// Registers the composition root's components (installers, start-up, scene switching).
namespace app {
void RegisterAppTypes();
}
