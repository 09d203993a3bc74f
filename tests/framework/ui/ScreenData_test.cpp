// Listeners configured in scene data: a button's click opens a screen by method name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "framework/ui/CanvasScreen.h"
#include "tests/support/TestWorld.h"

namespace {

// Follows one click from the JSON text to the canvas: the loader resolves each call's target and
// method name, and clicking the loaded button then runs that method on the pause screen. Nothing
// in the test connects the buttons to the screen itself.
TEST(ScreenDataTest, ButtonListenersFromSceneDataOpenAndCloseScreens) {
  // The process id in the folder name keeps test processes running at the same time from
  // overwriting or deleting each other's scene.
  const auto root = std::filesystem::temp_directory_path() / ("swayshot_screen_data_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "scenes");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the loader reads the file. The two buttons reach the same screen differently: "Open" refers to
  // the component's id 2, "Close" to object id 1 plus a component name.
  std::ofstream(root / "scenes/menu.json") << R"({"objects": [
    {"id": 1, "name": "Pause", "components": [
      {"type": "RectTransform"},
      {"type": "Canvas", "enabled": false},
      {"type": "CanvasScreen", "id": 2}]},
    {"id": 3, "name": "Pause button", "components": [
      {"type": "RectTransform"},
      {"type": "Button", "fields": {"onClick": {"calls": [
        {"target": {"ref": 2}, "method": "Open"}]}}}]},
    {"id": 4, "name": "Resume button", "components": [
      {"type": "RectTransform"},
      {"type": "Button", "fields": {"onClick": {"calls": [
        {"target": {"ref": 1, "component": "CanvasScreen"}, "method": "Close"}]}}}]}
  ]})";
  testing_support::TestWorld world;
  engine::InstallUi(world);
  // Has to come before the load, because the scene names CanvasScreen only as a string.
  Tavrin::UI::RegisterScreenTypes();
  auto& db = world.AddSystem<engine::AssetDatabase>(world, root);
  const auto objects = db.LoadSceneObjects("scenes/menu.json", 1);
  ASSERT_EQ(objects.size(), 3u);
  auto* screen = objects[0]->GetComponent<Tavrin::UI::CanvasScreen>();
  ASSERT_TRUE(screen);
  int opened = 0;
  // Added after loading, so the count covers just what the clicks cause.
  screen->Opened.AddListener([&] { ++opened; });
  EXPECT_FALSE(screen->IsOpened());
  objects[1]->GetComponent<engine::Button>()->Click();
  EXPECT_TRUE(screen->IsOpened());
  EXPECT_EQ(opened, 1);
  objects[2]->GetComponent<engine::Button>()->Click();
  EXPECT_FALSE(screen->Canvas()->Enabled());
  std::filesystem::remove_all(root);
}

}  // namespace
