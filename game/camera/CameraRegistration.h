#pragma once

// Registers the camera components for copying and loading.
void RegisterCameraTypes();
