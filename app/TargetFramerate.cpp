/*
 * Turns vertical sync off, then sets the frame rate; the editor keeps its own settings.
 */
#include "app/TargetFramerate.h"

#include "engine/platform/Application.h"

void TargetFramerate::OnCreate() {
  if (engine::Application::IsEditor()) return;
  engine::Application::SetVSyncCount(0);
  engine::Application::SetTargetFrameRate(kFrameRate);
}
