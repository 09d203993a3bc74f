#pragma once
// Registers every component and configuration-asset type the tools may meet in asset files.

namespace tools {
void RegisterAllTypes();
}
