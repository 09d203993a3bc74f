#pragma once
// Offsets and damping of the game's virtual cameras. Distances in world units.

#include "engine/core/Reflection.h"

struct CameraConfig {
  static constexpr const char* kMenuPath = "Configs/Camera Config";
  static constexpr const char* kDefaultName = "Camera config";

  // Sideways follow and aim offset of the following camera, times the x of the runner's
  // forward axis: it swaps sides when the runner turns around.
  float xFollowingOffsetAbs = 7.5f;
  float yFollowingOffset = 9;    // height of the following camera's follow and aim offsets
  float zFollowingOffset = -50;  // depth of the following camera's follow offset
  float yVerticalOffset = 9;
  float zVerticalOffset = -50;  // the active switching trigger's depth offset is added
  float VerticalAimOffset = 1.5f;
  float VerticalBodyDumping = 1;           // Y and Z follow damping of the vertical camera
  float VerticalAimDumping = 0.5f;         // its horizontal and vertical aim damping
  float VerticalDumpingResetTime = 0.75f;  // real seconds without damping after a switch to it

  static void Describe(engine::TypeBuilder<CameraConfig>& t) {
    t.Field("xFollowingOffsetAbs", &CameraConfig::xFollowingOffsetAbs)
        .Field("yFollowingOffset", &CameraConfig::yFollowingOffset)
        .Field("zFollowingOffset", &CameraConfig::zFollowingOffset)
        .Field("yVerticalOffset", &CameraConfig::yVerticalOffset)
        .Field("zVerticalOffset", &CameraConfig::zVerticalOffset)
        .Field("VerticalAimOffset", &CameraConfig::VerticalAimOffset)
        .Field("VerticalBodyDumping", &CameraConfig::VerticalBodyDumping)
        .Field("VerticalAimDumping", &CameraConfig::VerticalAimDumping)
        .Field("VerticalDumpingResetTime", &CameraConfig::VerticalDumpingResetTime);
  }
};
