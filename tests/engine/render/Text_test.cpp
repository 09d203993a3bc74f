/*
 * Checks text and mesh rendering data on the CPU side, with no drawing involved. The font tests
 * load the default font through one helper, then compare measured sizes and laid-out glyph quads
 * by ratio or tolerance rather than exact glyph widths. One of them also installs a static
 * measuring callback on TextLabel, which has to be removed again before its font dies. The mesh
 * and renderer tests cover primitive geometry, per-renderer material copies and meshes carried
 * over by instantiation.
 */
#include <gtest/gtest.h>

#include "engine/render/Font.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Uses EXPECT because a fatal ASSERT cannot return from a non-void function. A failed load
// therefore still returns null, and callers must ASSERT the result before dereferencing it.
std::unique_ptr<Font> LoadFont() {
  std::string error;
  auto f = Font::LoadDefault(SWAYSHOT_SOURCE_DIR "/assets", error);
  EXPECT_TRUE(f) << error;
  return f;
}

TEST(FontTest, MeasuresWrapsAndAligns) {
  auto font = LoadFont();
  ASSERT_TRUE(font);
  // The last argument is the wrap width, and 0 leaves the text on one line.
  EXPECT_GT(font->Measure("WWWW", 20, 0).x, font->Measure("iiii", 20, 0).x * 2);
  EXPECT_FLOAT_EQ(font->Measure("ab", 40, 0).x, font->Measure("ab", 20, 0).x * 2);
  const glm::vec2 one = font->Measure("alpha beta gamma", 20, 0);
  const glm::vec2 wrapped = font->Measure("alpha beta gamma", 20, one.x * 0.6f);
  EXPECT_FLOAT_EQ(wrapped.y, one.y * 2);
  EXPECT_LT(wrapped.x, one.x);
  EXPECT_FLOAT_EQ(font->Measure("a\nb\nc", 20, 0).y, one.y * 3);

  // Centred text sits in the middle of its rectangle; right-aligned text ends at its edge.
  std::vector<GlyphQuad> q;
  // Position, then size: the rectangle spans x 100 to 400 and y 100 to 200, so its centre is (250,
  // 150).
  const UiRect rect{{100, 100}, {300, 100}};
  font->Layout("Tap", 30, rect, TextAnchor::MiddleCenter, true, q);
  ASSERT_EQ(q.size(), 3u);
  const float left = q.front().min.x, right = q.back().max.x;
  EXPECT_NEAR((left + right) / 2, 250, 3);
  // Glyphs differ in height, so the vertical extent needs a scan over the quads, while the first
  // and last quads suffice horizontally.
  float lo = 1e9f, hi = -1e9f;
  for (auto& g : q) {
    lo = std::min(lo, g.min.y);
    hi = std::max(hi, g.max.y);
  }
  EXPECT_NEAR((lo + hi) / 2, 150, 6);
  q.clear();
  font->Layout("Tap", 30, rect, TextAnchor::UpperRight, true, q);
  EXPECT_NEAR(q.back().max.x, 400, 3);
  EXPECT_LE(q.back().max.y, 200.5f);
}

TEST(FontTest, RussianTextDrawsItsOwnLetters) {
  auto font = LoadFont();
  ASSERT_TRUE(font);
  // The settings offer Russian: its letters are baked, not drawn as the question mark.
  const UiRect rect{{0, 0}, {400, 100}};
  const auto quadOf = [&](const std::string& text) {
    std::vector<GlyphQuad> q;
    font->Layout(text, 30, rect, TextAnchor::MiddleLeft, false, q);
    return q;
  };
  // Reference for the fallback: a letter drawn as the question mark would share its texture
  // corner.
  const auto mark = quadOf("?");
  for (const char* letter : {"\u0416", "\u0448", "\u0401", "\u044F"}) {  // Ж ш Ё я
    const auto q = quadOf(letter);
    ASSERT_EQ(q.size(), 1u) << letter;
    EXPECT_NE(q[0].uvMin, mark[0].uvMin) << letter;
  }
  EXPECT_GT(font->Measure("\u0428\u0428\u0428", 30, 0).x, font->Measure("???", 30, 0).x);  // Ш is wide
}

TEST(FontTest, LabelsMeasuredWithTheFontWrapInLayouts) {
  auto font = LoadFont();
  ASSERT_TRUE(font);
  const Font* f = font.get();
  // The callback captures a raw pointer, so the font must outlive its use.
  TextLabel::SetMeasure([f](const std::string& t, float size, float wrap) { return f->Measure(t, size, wrap); });
  testing_support::TestWorld w;
  auto& g = w.CreateObject("label");
  auto& label = g.AddComponent<TextLabel>();
  label.SetFontSize(20);
  label.SetText("Required Score: 250");
  const glm::vec2 one = label.PreferredSize(0);
  EXPECT_FLOAT_EQ(one.y, font->LineHeight(20));
  EXPECT_FLOAT_EQ(label.PreferredSize(one.x * 0.7f).y, font->LineHeight(20) * 2);
  label.SetWrap(false);
  EXPECT_FLOAT_EQ(label.PreferredSize(one.x * 0.7f).y, font->LineHeight(20));
  // The callback is static state and would otherwise keep a dangling font pointer after this test
  // returns.
  TextLabel::SetMeasure({});
}

TEST(FontTest, Utf8DecodingAndMissingFonts) {
  // C3 A9 carries the bits 3 and 0x29: (3 << 6) | 0x29 = 0xE9.
  EXPECT_EQ(DecodeUtf8("A\xC3\xA9z"), std::u32string(U"A\u00E9z"));
  EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC"), std::u32string(U"\u20AC"));
  EXPECT_EQ(DecodeUtf8("a\xC3"), std::u32string(U"a\uFFFD"));  // cut short
  // The literal is split because a hex escape would otherwise take the b as another digit.
  EXPECT_EQ(DecodeUtf8("\xFF"
                       "b"),
            std::u32string(U"\uFFFDb"));  // never valid
  std::string error;
  EXPECT_EQ(Font::Load("/nonexistent/font.ttf", error), nullptr);
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  // This file exists, so the load gets past opening and fails on the format instead.
  EXPECT_EQ(Font::Load(SWAYSHOT_SOURCE_DIR "/CMakeLists.txt", error), nullptr);
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
}

TEST(MeshTest, PrimitivesAreClosedWithOutwardNormals) {
  for (PrimitiveType t :
       {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder, PrimitiveType::Beam}) {
    auto m = Mesh::Primitive(t);
    ASSERT_TRUE(m);
    SCOPED_TRACE(m->name);
    ASSERT_EQ(m->indices.size() % 3, 0u);
    for (auto i : m->indices) ASSERT_LT(i, m->vertices.size());
    glm::vec3 centre(0);
    for (auto& v : m->vertices) centre += v.position;
    centre /= static_cast<float>(m->vertices.size());
    for (auto& v : m->vertices) {
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
      // In a convex shape the vertex average lies inside, so an outward normal never points back
      // towards it; the small negative bound absorbs rounding.
      EXPECT_GE(glm::dot(v.normal, v.position - centre), -1e-3f);
    }
  }
  // Compares pointers: repeated requests share one mesh object.
  EXPECT_EQ(Mesh::Primitive(PrimitiveType::Sphere), Mesh::Primitive(PrimitiveType::Sphere));
  EXPECT_EQ(Mesh::Primitive(PrimitiveType::None), nullptr);
}

TEST(MeshRendererTest, InstanceMaterialLeavesTheSharedOneAlone) {
  testing_support::TestWorld w;
  RegisterRenderComponents();
  auto shared = std::make_shared<Material>();
  shared->color = {0, 0, 1, 1};
  auto& a = w.CreateObject("a").AddComponent<MeshRenderer>();
  auto& b = w.CreateObject("b").AddComponent<MeshRenderer>();
  a.SetSharedMaterial(shared);
  b.SetSharedMaterial(shared);
  // Material() gives this renderer its own copy, which SharedMaterial() then returns for it, so
  // the write reaches neither b nor the original.
  a.Material().renderQueue = 3002;
  EXPECT_EQ(a.SharedMaterial()->renderQueue, 3002);
  EXPECT_EQ(a.SharedMaterial()->color, glm::vec4(0, 0, 1, 1));  // copied from the shared one
  EXPECT_EQ(shared->renderQueue, Material::kGeometryQueue);
  EXPECT_EQ(b.SharedMaterial(), shared);

  // A copy of an object with a mesh built in code draws the same mesh.
  auto custom = Mesh::Box();
  auto& c = w.CreateObject("c");
  c.AddComponent<MeshRenderer>().SetMesh(custom);
  auto& copy = w.Instantiate(c);
  EXPECT_EQ(copy.GetComponent<MeshRenderer>()->DrawnMesh(), custom);
}

}  // namespace
