// Renders the demo scene through a real GL context (SDL's offscreen driver: no X server
// needed) and checks the picture a person would see.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "engine/core/GameObject.h"
#include "engine/platform/Window.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/DemoScene.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TestWorld.h"

using namespace engine;

// Counts the program's allocations while asked to, to show a steady frame makes none. The
// sanitizers bring their own allocator, so there the count is not taken.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWAYSHOT_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SWAYSHOT_OWN_ALLOCATOR 1
#endif
namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<int> gAllocations{0};
}  // namespace
#ifndef SWAYSHOT_OWN_ALLOCATOR
void* operator new(std::size_t n) {
  if (gCountAllocations) ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// g++ sees malloc behind the new above only, not that it is the new of these deletes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace {

class ScreenshotTest : public ::testing::Test {
 protected:
  // One window for the whole binary, never closed: closing unloads the GL driver, whose
  // own allocations would then show up as leaks under the sanitizers.
  static IWindow* SharedWindow(std::string& error) {
    static IWindow* w = [&] {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
      WindowOptions o;
      o.hidden = true;
      return CreateSdlWindow(o, error).release();
    }();
    return w;
  }
  void SetUp() override {
    std::string error;
    window = SharedWindow(error);
    ASSERT_TRUE(window) << error;
    ui = &InstallUi(world);
    RegisterRenderComponents();
    renderer = &world.AddSystem<RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
    const glm::ivec2 size = window->DrawableSize();
    ASSERT_EQ(size, glm::ivec2(540, 960));
    ui->SetScreenSize(glm::vec2(size));
    renderer->SetViewportSize(size);
  }
  PixelImage Shot() {
    world.Frame();
    PixelImage img = renderer->ReadPixels();
    window->SwapBuffers();
    return img;
  }
  // Pixels of a rectangle (screen pixels, origin top-left) passing a test.
  template <class F>
  static int Count(const PixelImage& img, int x0, int y0, int x1, int y1, F pass) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (pass(img.At(x, y))) ++n;
    return n;
  }
  static int Brightness(const std::uint8_t* p) { return p[0] + p[1] + p[2]; }

  IWindow* window = nullptr;
  testing_support::TestWorld world;
  UiSystem* ui = nullptr;
  RenderSystem* renderer = nullptr;
};

TEST_F(ScreenshotTest, DemoSceneShowsLitShapesTextAndAButton) {
  ASSERT_NE(renderer->GetFont(), nullptr) << "the font did not load";
  DemoScene scene = BuildDemoScene(world);
  PixelImage img = Shot();
  const std::string path = SWAYSHOT_BINARY_DIR "/render_demo_scene.png";
  std::string error;
  ASSERT_TRUE(WritePng(path, img, error)) << error;
  PixelImage back;
  ASSERT_TRUE(ReadPng(path, back, error)) << error;
  ASSERT_EQ(back.width, 540);
  ASSERT_EQ(back.rgba, img.rgba);

  // Sky at the top corners, the camera's background colour.
  const std::uint8_t* sky = img.At(5, 5);
  EXPECT_NEAR(sky[0], 0.53 * 255, 3);
  EXPECT_NEAR(sky[2], 0.86 * 255, 3);
  // The orange button near the bottom centre, with white caption pixels on it.
  const auto orange = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 90 && p[1] < 150 && p[2] < 60; };
  const auto white = [](const std::uint8_t* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
  EXPECT_GT(Count(img, 110, 790, 430, 900, orange), 20000);
  EXPECT_GT(Count(img, 110, 790, 430, 900, white), 500);
  // The yellow sphere in the middle, lit on one side more than on the other.
  const auto yellow = [](const std::uint8_t* p) { return p[0] > 120 && p[1] > 90 && p[2] < 80 && p[0] > p[2] * 2; };
  const int yellowPixels = Count(img, 150, 300, 390, 700, yellow);
  EXPECT_GT(yellowPixels, 5000);
  int brightest = 0, darkest = 255 * 3;
  for (int y = 300; y < 700; y += 4)
    for (int x = 150; x < 390; x += 4)
      if (yellow(img.At(x, y))) {
        brightest = std::max(brightest, Brightness(img.At(x, y)));
        darkest = std::min(darkest, Brightness(img.At(x, y)));
      }
  EXPECT_GT(brightest - darkest, 120) << "the sphere looks flat: no directional light";

  // The title text draws: clearing it removes the white pixels from the title bar.
  const int titleWhite = Count(img, 40, 20, 500, 130, white);
  EXPECT_GT(titleWhite, 800);
  scene.title->SetText("");
  PixelImage noTitle = Shot();
  EXPECT_LT(Count(noTitle, 40, 20, 500, 130, white), titleWhite / 4);
}

TEST_F(ScreenshotTest, TransparentQueuesDrawAfterOpaqueAndHiddenCanvasesDrawNothing) {
  auto& cam = world.CreateObject("cam");
  cam.transform().SetPosition({0, 0, -5});
  auto& camera = cam.AddComponent<Camera>();
  camera.backgroundColor = {0, 0, 0, 1};
  // A red box behind a wide green panel. Opaque, the panel hides the box; half transparent
  // in a later queue it is drawn after the box and blends over it (drawn first, the box
  // would paint over it, as a transparent panel writes no depth).
  auto& behind = world.CreateObject("behind");
  behind.transform().SetPosition({0, 0, 1});
  auto& rr = behind.AddComponent<MeshRenderer>();
  rr.Material().color = {1, 0, 0, 1};
  rr.Material().unlit = true;
  auto& panel3d = world.CreateObject("panel3d");
  panel3d.transform().SetPosition({0, 0, -1});
  panel3d.transform().SetLocalScale({3, 3, 0.1f});
  auto& gr = panel3d.AddComponent<MeshRenderer>();
  gr.Material().color = {0, 1, 0, 1};
  gr.Material().unlit = true;
  PixelImage a = Shot();
  const std::uint8_t* centre = a.At(270, 480);
  EXPECT_LT(centre[0], 5);
  EXPECT_GT(centre[1], 250);
  gr.Material().color.a = 0.5f;
  gr.Material().renderQueue = 3002;
  PixelImage b = Shot();
  centre = b.At(270, 480);
  EXPECT_NEAR(centre[0], 128, 3);
  EXPECT_NEAR(centre[1], 128, 3);

  // A full-screen white image on a canvas, then the canvas switched off.
  auto& canvas = world.CreateObject("canvas");
  canvas.AddComponent<RectTransform>();
  auto& cv = canvas.AddComponent<Canvas>();
  auto& panel = world.CreateObject("panel", &canvas.transform());
  panel.AddComponent<RectTransform>().Stretch();
  panel.AddComponent<Image>();
  EXPECT_EQ(Brightness(Shot().At(10, 10)), 765);
  cv.SetEnabled(false);
  EXPECT_EQ(Brightness(Shot().At(10, 10)), 0);
}

TEST_F(ScreenshotTest, SpritesLoadFromTheAssetsFolderOnly) {
  // A second renderer on the same context, over an assets folder of its own.
  const std::string root = SWAYSHOT_BINARY_DIR "/sprite_assets";
  std::filesystem::create_directories(root + "/sprites");
  PixelImage blue;
  blue.width = blue.height = 4;
  for (int i = 0; i < 16; ++i) blue.rgba.insert(blue.rgba.end(), {0, 0, 255, 255});
  std::string error;
  ASSERT_TRUE(WritePng(root + "/sprites/blue.png", blue, error)) << error;
  ASSERT_TRUE(WritePng(SWAYSHOT_BINARY_DIR "/outside.png", blue, error)) << error;

  testing_support::TestWorld w2;
  UiSystem& ui2 = InstallUi(w2);
  auto& r2 = w2.AddSystem<RenderSystem>(root);
  ui2.SetScreenSize({540, 960});
  r2.SetViewportSize({540, 960});
  auto& canvas = w2.CreateObject("canvas");
  canvas.AddComponent<RectTransform>();
  canvas.AddComponent<Canvas>();
  auto image = [&](glm::vec2 at, const std::string& path) {
    auto& g = w2.CreateObject("image", &canvas.transform());
    g.AddComponent<RectTransform>().Place({0, 0}, at, {100, 100});
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = path;
    g.AddComponent<Image>().SetSprite(sprite);
  };
  image({0, 0}, "sprites/blue.png");
  image({200, 0}, "../outside.png");  // refused: outside the assets folder, drawn plain white
  testing_support::LogCapture log;
  w2.Frame();
  PixelImage img = r2.ReadPixels();
  window->SwapBuffers();
  const std::uint8_t* inside = img.At(50, 910);
  EXPECT_EQ(inside[0], 0);
  EXPECT_EQ(inside[2], 255);
  EXPECT_EQ(Brightness(img.At(250, 910)), 765);
  EXPECT_TRUE(log.Contains("../outside.png"));
}

TEST_F(ScreenshotTest, SmallOrHiddenObjectsCostLess) {
  auto& cam = world.CreateObject("cam");
  cam.AddComponent<Camera>();
  auto sphere = [&](glm::vec3 at) {
    auto& g = world.CreateObject("sphere");
    g.transform().SetPosition(at);
    g.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Sphere);
    return &g;
  };
  const auto trianglesOf = [](int lod) { return Mesh::Primitive(PrimitiveType::Sphere, lod)->indices.size() / 3; };
  GameObject* near = sphere({0, 0, 3});
  Shot();
  EXPECT_EQ(renderer->Stats().triangles, trianglesOf(0));
  near->transform().SetPosition({0, 0, 60});  // a few pixels across
  Shot();
  EXPECT_EQ(renderer->Stats().triangles, trianglesOf(2));
  EXPECT_LT(trianglesOf(2), trianglesOf(0) / 4);
  near->transform().SetPosition({0, 0, -3});  // behind the camera
  Shot();
  EXPECT_EQ(renderer->Stats().objects, 0u);
  EXPECT_EQ(renderer->Stats().culled, 1u);
}

TEST_F(ScreenshotTest, LargeMeshesAreLitLikeMergedOnesAndFacesAwayAreNotSent) {
  auto& cam = world.CreateObject("cam");
  cam.transform().SetPosition({0, 0, -4});
  cam.AddComponent<Camera>();
  world.CreateObject("sun").AddComponent<Light>();
  // The same sphere twice: a primitive (merged on the CPU) and a finer custom mesh (too big to
  // merge, so instanced). Both must read as the same lit shape.
  auto& merged = world.CreateObject("merged");
  merged.transform().SetPosition({-1, 0, 0});
  merged.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Sphere);
  auto& instanced = world.CreateObject("instanced");
  instanced.transform().SetPosition({1, 0, 0});
  auto big = Mesh::Sphere(40, 24);
  ASSERT_GT(big->vertices.size(), 256u);
  instanced.AddComponent<MeshRenderer>().SetMesh(big);
  PixelImage img = Shot();
  const RenderStats s = renderer->Stats();
  EXPECT_EQ(s.objects, 2u);
  EXPECT_EQ(s.drawCalls, 2u);
  const std::size_t primitive = Mesh::Primitive(PrimitiveType::Sphere)->indices.size() / 3, custom = big->indices.size() / 3;
  EXPECT_EQ(s.triangles, primitive + custom);
  // About half of a closed mesh faces away; only the merged one is trimmed before GL.
  EXPECT_GT(s.submittedTriangles, custom + primitive / 3);
  EXPECT_LT(s.submittedTriangles, custom + primitive * 2 / 3);
  // Mirror images across the screen's centre line, under a light along the view: patches
  // of the two spheres match on average (their facets differ, so single pixels may not).
  const auto mean = [&](int x0, int y0) {
    glm::vec3 sum(0);
    for (int y = y0; y < y0 + 20; ++y)
      for (int x = x0; x < x0 + 20; ++x) sum += glm::vec3(img.At(x, y)[0], img.At(x, y)[1], img.At(x, y)[2]);
    return sum / 400.0f;
  };
  for (const glm::ivec2 at : {glm::ivec2(110, 470), glm::ivec2(140, 420), glm::ivec2(90, 520)}) {
    const glm::vec3 a = mean(at.x, at.y), b = mean(539 - 19 - at.x, at.y);
    SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
    EXPECT_GT(a.r + a.g + a.b, 150) << "not on the sphere";
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 16);
  }
}

TEST_F(ScreenshotTest, BlendedSurfacesOfOneQueueDrawBackToFront) {
  auto& cam = world.CreateObject("cam");
  cam.transform().SetPosition({0, 0, -5});
  cam.AddComponent<Camera>().backgroundColor = {0, 0, 0, 1};
  // Made near first: drawn in that order the far panel would paint over the near one.
  const auto panel = [&](float z, glm::vec4 color) {
    auto& g = world.CreateObject("panel");
    g.transform().SetPosition({0, 0, z});
    g.transform().SetLocalScale({3, 3, 0.1f});
    auto& r = g.AddComponent<MeshRenderer>();
    r.Material().color = color;
    r.Material().unlit = true;
    r.Material().renderQueue = Material::kTransparentQueue;
  };
  panel(-1, {1, 0, 0, 0.5f});
  panel(1, {0, 1, 0, 0.5f});
  const PixelImage img = Shot();
  const std::uint8_t* centre = img.At(270, 480);
  EXPECT_NEAR(centre[0], 128, 3);
  EXPECT_NEAR(centre[1], 64, 3);
}

TEST_F(ScreenshotTest, LabelsDrawAsOneQuadEachFromTheirPictureAndRedrawWhenTheTextChanges) {
  auto& canvas = world.CreateObject("canvas");
  canvas.AddComponent<RectTransform>();
  canvas.AddComponent<Canvas>();
  const auto label = [&](glm::vec2 at, const std::string& text, int size) {
    auto& g = world.CreateObject("label", &canvas.transform());
    g.AddComponent<RectTransform>().Place({0, 1}, at, {400, 160});
    auto& t = g.AddComponent<TextLabel>();
    t.SetText(text);
    t.SetFontSize(size);
    t.SetAlignment(TextAnchor::UpperLeft);
    return &t;
  };
  const auto white = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  // The same text twice, 200 pixels apart: one picture, placed twice.
  label({20, -20}, "Score 1234", 30);
  TextLabel* second = label({20, -220}, "Score 1234", 30);
  PixelImage a = Shot();
  EXPECT_EQ(renderer->Stats().uiQuads, 2u);
  const int inFirst = Count(a, 0, 0, 540, 200, white);
  EXPECT_GT(inFirst, 150);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 540; ++x) ASSERT_EQ(Brightness(a.At(x, y)), Brightness(a.At(x, y + 200))) << x << "," << y;
  // New text: new pixels there, the other label unchanged.
  second->SetText("Lives 9");
  PixelImage b = Shot();
  EXPECT_EQ(Count(b, 0, 0, 540, 200, white), inFirst);
  const int inSecond = Count(b, 0, 200, 540, 400, white);
  EXPECT_GT(inSecond, 50);
  EXPECT_LT(inSecond, inFirst * 3 / 4);
  // Larger than the baked sizes, glyphs are scaled and drawn one by one.
  second->SetFontSize(150);
  second->SetText("WW");
  PixelImage c = Shot();
  EXPECT_GT(renderer->Stats().uiQuads, 2u);
  EXPECT_GT(Count(c, 0, 200, 540, 400, white), 2000);
}

TEST_F(ScreenshotTest, TappingTheDemoButtonCountsAndScreenSizeFollowsTheWindow) {
  DemoScene scene = BuildDemoScene(world);
  RectTransform* r = scene.button->GetComponent<RectTransform>();
  const glm::vec2 c = r->ScreenRect().Center();
  world.input().PointerDown({c.x, 960 - c.y});
  world.input().PointerUp({c.x, 960 - c.y});
  world.Frame();
  EXPECT_EQ(scene.counter->Text(), "Taps: 1");
  // A wider window: the canvas keeps its layout at the new scale, the button stays centred.
  ui->SetScreenSize({1080, 1920});
  EXPECT_FLOAT_EQ(r->ScreenRect().Center().x, 540);
}

// A flat n x n grid of vertices facing a camera on the -z side, `size` across, centred.
std::shared_ptr<Mesh> FlatGrid(int n, glm::vec2 size) {
  auto m = std::make_shared<Mesh>();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      m->vertices.push_back({{size.x * (static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f),
                              size.y * (static_cast<float>(j) / static_cast<float>(n - 1) - 0.5f), 0},
                             {0, 0, -1}});
  const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * n + i); };
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i)
      m->indices.insert(m->indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
  return m;
}

TEST_F(ScreenshotTest, MeshesBeyondTheReachOf16BitIndicesDrawWhole) {
  auto& cam = world.CreateObject("cam");
  cam.transform().SetPosition({0, 0, -5});
  cam.AddComponent<Camera>().backgroundColor = {0, 0, 0, 1};
  const auto colored = [](glm::vec4 c) {
    return [c](const std::uint8_t* p) {
      return std::abs(p[0] - c.r * 255) < 3 && std::abs(p[1] - c.g * 255) < 3 && std::abs(p[2] - c.b * 255) < 3;
    };
  };
  const auto place = [&](std::shared_ptr<Mesh> mesh, glm::vec3 at, glm::vec4 color) {
    auto& g = world.CreateObject("grid");
    g.transform().SetPosition(at);
    auto& r = g.AddComponent<MeshRenderer>();
    r.SetMesh(std::move(mesh));
    r.Material().color = color;
    r.Material().unlit = true;
    return &g;
  };
  // Small tiles are merged into one stream: 100 of them fit 16-bit indices, 300 do not.
  const auto tile = FlatGrid(16, {0.2f, 0.25f});
  ASSERT_EQ(tile->vertices.size(), 256u);
  std::vector<GameObject*> tiles;
  for (int row = 0; row < 20; ++row)
    for (int col = 0; col < 15; ++col)
      tiles.push_back(
          place(tile, {0.2f * static_cast<float>(col) - 1.4f, 0.25f * static_cast<float>(row) - 2.375f, 0}, {0, 1, 0, 1}));
  for (std::size_t i = 100; i < tiles.size(); ++i) tiles[i]->SetActive(false);
  PixelImage few = Shot();
  EXPECT_EQ(renderer->Stats().submittedTriangles, 100u * 450u);
  // The bottom five rows (screen y grows downwards), nothing above them.
  EXPECT_EQ(Count(few, 120, 690, 420, 760, colored({0, 1, 0, 1})), 300 * 70);
  EXPECT_EQ(Count(few, 120, 200, 420, 560, colored({0, 1, 0, 1})), 0);
  for (GameObject* t : tiles) t->SetActive(true);
  PixelImage all = Shot();
  EXPECT_EQ(renderer->Stats().submittedTriangles, 300u * 450u);
  // All of the tiles' area, to its corners (the farthest tiles come last in the stream).
  EXPECT_EQ(Count(all, 22, 66, 518, 894, colored({0, 1, 0, 1})), 496 * 828);

  // One mesh of 300 x 300 vertices, drawn by itself in front of the tiles.
  const auto big = FlatGrid(300, {2, 2});
  ASSERT_GT(big->vertices.size(), 65536u);
  place(big, {0, 0, -1}, {1, 0, 0, 1});
  PixelImage front = Shot();
  EXPECT_EQ(renderer->Stats().triangles, 300u * 450u + big->indices.size() / 3);
  // Every pixel of its middle is red: a wrong index type would tear holes or draw strays.
  EXPECT_EQ(Count(front, 170, 380, 370, 580, colored({1, 0, 0, 1})), 200 * 200);
  std::string error;
  std::filesystem::create_directories(SWAYSHOT_SOURCE_DIR "/build/screenshots");
  EXPECT_TRUE(WritePng(SWAYSHOT_SOURCE_DIR "/build/screenshots/render_large_meshes.png", front, error)) << error;
}

TEST_F(ScreenshotTest, SpritesLargerThanEveryPhoneTakesAreShrunkToFit) {
  const std::string root = SWAYSHOT_BINARY_DIR "/large_sprite_assets";
  std::filesystem::create_directories(root + "/sprites");
  // 3000 x 4: red on the left half, blue on the right.
  PixelImage wide;
  wide.width = 3000;
  wide.height = 4;
  for (int y = 0; y < wide.height; ++y)
    for (int x = 0; x < wide.width; ++x)
      wide.rgba.insert(wide.rgba.end(),
                       {static_cast<std::uint8_t>(x < 1500 ? 255 : 0), 0, static_cast<std::uint8_t>(x < 1500 ? 0 : 255), 255});
  std::string error;
  ASSERT_TRUE(WritePng(root + "/sprites/wide.png", wide, error)) << error;

  testing_support::TestWorld w2;
  UiSystem& ui2 = InstallUi(w2);
  auto& r2 = w2.AddSystem<RenderSystem>(root);
  ui2.SetScreenSize({540, 960});
  r2.SetViewportSize({540, 960});
  auto& canvas = w2.CreateObject("canvas");
  canvas.AddComponent<RectTransform>();
  canvas.AddComponent<Canvas>();
  auto& g = w2.CreateObject("image", &canvas.transform());
  g.AddComponent<RectTransform>().Stretch();
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = "sprites/wide.png";
  g.AddComponent<Image>().SetSprite(sprite);
  testing_support::LogCapture log;
  w2.Frame();
  PixelImage img = r2.ReadPixels();
  window->SwapBuffers();
  EXPECT_TRUE(log.Contains("larger than 2048")) << "no word of the shrinking";
  for (const int x : {10, 260}) {
    EXPECT_EQ(img.At(x, 480)[0], 255) << x;
    EXPECT_EQ(img.At(x, 480)[2], 0) << x;
  }
  for (const int x : {280, 530}) {
    EXPECT_EQ(img.At(x, 480)[0], 0) << x;
    EXPECT_EQ(img.At(x, 480)[2], 255) << x;
  }
}

TEST_F(ScreenshotTest, ASteadySceneFrameAllocatesNothing) {
#ifdef SWAYSHOT_OWN_ALLOCATOR
  GTEST_SKIP() << "the sanitizers' allocator is in use";
#endif
  // A world of its own with no interface: the scene half of the frame alone.
  testing_support::TestWorld w2;
  auto& r2 = w2.AddSystem<RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
  r2.SetViewportSize({540, 960});
  auto& cam = w2.CreateObject("cam");
  cam.transform().SetPosition({0, 2, -12});
  cam.AddComponent<Camera>();
  w2.CreateObject("sun").AddComponent<Light>();
  const PrimitiveType kinds[] = {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder};
  auto big = Mesh::Sphere(40, 24);
  for (int i = 0; i < 40; ++i) {
    auto& g = w2.CreateObject("thing");
    g.transform().SetPosition({static_cast<float>(i % 8) - 4, 0, static_cast<float>(i / 8)});
    auto& r = g.AddComponent<MeshRenderer>();
    if (i % 10 == 9)
      r.SetMesh(big);  // instanced
    else
      r.SetPrimitive(kinds[i % 4]);
    if (i % 7 == 0) r.Material().renderQueue = Material::kTransparentQueue;
  }
  for (int i = 0; i < 3; ++i) w2.Frame();
  gAllocations = 0;
  gCountAllocations = true;
  r2.OnRender(w2);
  gCountAllocations = false;
  window->SwapBuffers();
  EXPECT_EQ(gAllocations, 0);
  EXPECT_EQ(r2.Stats().objects, 40u);
  EXPECT_GE(r2.Stats().drawCalls, 3u);
}

TEST_F(ScreenshotTest, TheSkyMeetsTheFogAtTheHorizonAndThingsCastSoftShadowsOnTheGroundBelow) {
  auto& cam = world.CreateObject("cam");
  cam.transform().SetPosition({0, 2, -6});
  cam.AddComponent<Camera>().backgroundColor = {1, 0, 1, 1};  // never seen: the sky covers it
  auto& sun = world.CreateObject("sun");
  sun.transform().SetEulerAngles({60, 0, 0});
  sun.AddComponent<Light>();
  auto& atmosphere = world.CreateObject("atmosphere").AddComponent<Atmosphere>();
  atmosphere.skyColor = {0.1f, 0.3f, 0.9f};
  atmosphere.horizonColor = {0.9f, 0.9f, 0.8f};
  atmosphere.fogStart = 10;
  atmosphere.fogEnd = 60;
  atmosphere.shadowStrength = 0.6f;
  auto& ground = world.CreateObject("ground");
  ground.transform().SetLocalScale({40, 1, 40});
  auto& gr = ground.AddComponent<MeshRenderer>();
  gr.SetPrimitive(PrimitiveType::Plane);
  gr.Material().color = {0.2f, 0.6f, 0.2f, 1};
  gr.Material().unlit = true;
  auto& thing = world.CreateObject("thing");
  thing.transform().SetPosition({0, 0.6f, 0});
  thing.AddComponent<BlobShadow>().radius = 0.8f;
  auto& body = world.CreateObject("body", &thing.transform());
  body.transform().SetLocalScale({0.3f, 0.3f, 0.3f});
  body.AddComponent<MeshRenderer>();

  const PixelImage img = Shot();
  std::string error;
  std::filesystem::create_directories(SWAYSHOT_SOURCE_DIR "/build/screenshots");
  EXPECT_TRUE(WritePng(SWAYSHOT_SOURCE_DIR "/build/screenshots/render_atmosphere.png", img, error)) << error;
  const auto rgb = [&](int x, int y) { return glm::vec3(img.At(x, y)[0], img.At(x, y)[1], img.At(x, y)[2]) / 255.0f; };
  const auto near = [](glm::vec3 a, glm::vec3 b, float tol) { return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(tol))); };
  // High up the sky is deep, and it pales toward the horizon, where the far ground, fogged
  // through, has the same colour: no seam.
  const glm::vec3 top = rgb(270, 2), skyLow = rgb(270, 420);
  EXPECT_GT(top.b - top.r, 0.4f) << "no deep sky at the top";
  EXPECT_GT(skyLow.r, top.r + 0.3f) << "the sky does not pale toward the horizon";
  int horizon = 0;  // the first row of ground, from the top
  for (int y = 300; y < 700 && !horizon; ++y)
    if (img.At(270, y)[1] > img.At(270, y)[2] + 20) horizon = y;
  ASSERT_GT(horizon, 0) << "no ground in the picture";
  EXPECT_TRUE(near(rgb(270, horizon - 2), rgb(270, horizon + 2), 0.08f)) << "a seam between the sky and the fogged ground";
  EXPECT_TRUE(near(rgb(270, horizon - 2), atmosphere.horizonColor, 0.1f));
  // Near the eye the ground keeps its own colour.
  EXPECT_TRUE(near(rgb(20, 950), {0.2f, 0.6f, 0.2f}, 0.05f));

  // Under the thing the ground is darker, softly: darkest at the centre.
  const Camera& eye = *cam.GetComponent<Camera>();
  const glm::vec4 clip = eye.ProjectionMatrix(540.0f / 960.0f) * eye.ViewMatrix() * glm::vec4(0, 0, 0, 1);
  const glm::ivec2 under(static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * 540),
                         static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * 960));
  const float lit = rgb(under.x + 200, under.y).g, centre = rgb(under.x, under.y).g;
  EXPECT_LT(centre, lit * 0.6f) << "no shadow under the thing at " << under.x << "," << under.y;
  // High above the ground the shadow is gone.
  thing.transform().SetPosition({0, 20, 0});
  const PixelImage high = Shot();
  EXPECT_NEAR(high.At(under.x, under.y)[1], img.At(under.x + 200, under.y)[1], 3);

  // A level's own atmosphere, of a higher priority, holds wherever it stands in the scene;
  // one of a lower priority does not.
  const auto addAtmosphere = [&](glm::vec3 sky, std::int32_t priority) {
    auto& a = world.CreateObject("level atmosphere").AddComponent<Atmosphere>();
    a.skyColor = sky;
    a.horizonColor = atmosphere.horizonColor;
    a.priority = priority;
    return &a;
  };
  addAtmosphere({0.9f, 0.2f, 0.1f}, 1);
  addAtmosphere({0.1f, 0.9f, 0.1f}, 0);
  const PixelImage evening = Shot();
  const std::uint8_t* skyTop = evening.At(270, 2);
  EXPECT_GT(skyTop[0], skyTop[2] + 60) << "the level's sky is not drawn";
  EXPECT_LT(skyTop[1], 140) << "the lower priority's sky is drawn";
}

}  // namespace
