#pragma once
// A small scene that shows the renderer and the user interface at work: lit primitives on a
// ground plane, a title, a counter label and a button that counts taps. The game runs it
// until its own scene exists; the screenshot test and the benchmark use it too.

namespace engine {

class World;
class TextLabel;
class Button;

struct DemoScene {
  TextLabel* title = nullptr;
  TextLabel* counter = nullptr;
  Button* button = nullptr;
};

// Needs the user-interface systems installed (InstallUi).
DemoScene BuildDemoScene(World& world);

}  // namespace engine
