// A character's look put on its figure: colours by part, a hat and a build, and templates
// that differ from their base template by their look alone.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/render/CharacterLook.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Searches the whole subtree and returns the first renderer whose own object has this exact name,
// or null. Some checks below dereference the result at once, so the name passed must be one the
// figure really has. It can't tell apart parts that share a name, which is why the hat pieces are
// counted by a loop of their own.
MeshRenderer* Shape(const GameObject& figure, const std::string& name) {
  for (MeshRenderer* r : figure.GetComponentsInChildren<MeshRenderer>())
    if (r->gameObject().Name() == name) return r;
  return nullptr;
}

TEST(CharacterLookTest, DressesEachPartOfTheFigureInItsOwnFlatRimLitColour) {
  RegisterRenderComponents();
  testing_support::TestWorld w;
  auto& root = w.CreateTemplate("Enemy");
  // The scale goes on the shape under the bone, not on the bone itself, so anything else hung on
  // that bone is not stretched with it.
  const auto shape = [&](const char* bone, const char* name, glm::vec3 scale) {
    auto& b = w.CreateTemplate(bone, &root.transform());
    auto& g = w.CreateTemplate(name, &b.transform());
    g.transform().SetLocalScale(scale);
    g.AddComponent<MeshRenderer>();
    return &b;
  };
  shape("Head", "Head shape", {0.22f, 0.24f, 0.22f});
  shape("Chest", "Chest shape", {0.4f, 0.24f, 0.2f});
  shape("LeftFoot", "LeftFoot shape", {0.1f, 0.06f, 0.2f});
  root.AddComponent<CharacterLook>();
  // Templates on disk name their components by type string, so the look must be findable under
  // this one.
  ASSERT_NE(TypeRegistry::Instance().Find("CharacterLook"), nullptr);
  GameObject& enemy = w.Instantiate(root);
  std::vector<MeshRenderer*> all = enemy.GetComponentsInChildren<MeshRenderer>();
  MeshRenderer* head = Shape(enemy, "Head shape");
  MeshRenderer* chest = Shape(enemy, "Chest shape");
  MeshRenderer* foot = Shape(enemy, "LeftFoot shape");
  // Stops the test here if a part was not found, as the lines below dereference all three.
  ASSERT_TRUE(head && chest && foot);
  EXPECT_TRUE(head->HasInstanceMaterial());
  EXPECT_NE(head->SharedMaterial()->color, chest->SharedMaterial()->color) << "skin and shirt alike";
  EXPECT_NE(foot->SharedMaterial()->color, chest->SharedMaterial()->color);
  for (MeshRenderer* r : {head, chest, foot}) {
    EXPECT_TRUE(r->SharedMaterial()->flat) << r->gameObject().Name();
    EXPECT_GT(r->SharedMaterial()->rim, 0.0f) << r->gameObject().Name();
  }
  // Three shapes were built, so a fourth renderer could only be something the look added.
  EXPECT_EQ(all.size(), 3u) << "a hat without one being asked for";
  EXPECT_EQ(root.GetComponentInChildren<MeshRenderer>()->SharedMaterial(), nullptr) << "the template itself was dressed";
}

// A figure template and a variant of it that sets only the look, as the enemy templates do.
TEST(CharacterLookTest, AVariantTemplateGetsItsOwnColoursHatAndBuild) {
  RegisterRenderComponents();
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "prefabs");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the database reads it.
  std::ofstream(dir.Path() / "prefabs/figure.json") << R"({"objects": [{"name": "Figure", "components": [
      {"type": "CharacterLook", "fields": {"_shirtColor": [1, 0, 0], "_hat": 0}}],
    "children": [
      {"name": "Head", "children": [{"name": "Head shape", "components": [{"type": "MeshRenderer", "fields": {"primitive": 2}}]}]},
      {"name": "Chest", "children": [{"name": "Chest shape", "scale": [0.4, 0.24, 0.2],
        "components": [{"type": "MeshRenderer", "fields": {"primitive": 1}}]}]}]}]})";
  std::ofstream(dir.Path() / "prefabs/variant.json") << R"({"objects": [{"template": "prefabs/figure.json", "name": "Figure",
      "set": {"CharacterLook": {"_shirtColor": [0, 0, 1], "_hat": 3, "_hatColor": [0.1, 0.1, 0.1], "_girth": 1.5}}}]})";
  testing_support::TestWorld w;
  AssetDatabase db(w, dir.Path());
  GameObject& plain = w.Instantiate(db.LoadTemplate("prefabs/figure.json"));
  GameObject& variant = w.Instantiate(db.LoadTemplate("prefabs/variant.json"));

  // The file gives three colour numbers; the material's fourth, alpha, is expected to be 1.
  EXPECT_EQ(Shape(plain, "Chest shape")->SharedMaterial()->color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(Shape(variant, "Chest shape")->SharedMaterial()->color, glm::vec4(0, 0, 1, 1));
  // The broader build widens the torso, not its height.
  EXPECT_FLOAT_EQ(Shape(plain, "Chest shape")->transform().LocalScale().x, 0.4f);
  // The base width times the variant's girth: 0.4 * 1.5 = 0.6.
  EXPECT_FLOAT_EQ(Shape(variant, "Chest shape")->transform().LocalScale().x, 0.6f);
  EXPECT_FLOAT_EQ(Shape(variant, "Chest shape")->transform().LocalScale().y, 0.24f);
  // A top hat (crown and brim) on the variant's head only, above the head shape.
  const auto hats = [](const GameObject& figure) {
    int n = 0;
    for (MeshRenderer* r : figure.GetComponentsInChildren<MeshRenderer>())
      if (r->gameObject().Name() == "Hat") {
        ++n;
        // These checks run once for each hat piece found, so a figure without a hat passes them
        // untested and only the returned count speaks for it.
        EXPECT_EQ(r->transform().Parent()->gameObject().Name(), "Head");
        // Measured from the head bone, the hat's parent, so the figure's place in the world does
        // not matter.
        EXPECT_GT(r->transform().LocalPosition().y, 0.15f);
        EXPECT_TRUE(r->SharedMaterial()->flat);
      }
    return n;
  };
  EXPECT_EQ(hats(plain), 0);
  // Crown and brim are separate objects, both named "Hat".
  EXPECT_EQ(hats(variant), 2);

  // A copy of the dressed character, and a copy of that copy, wear the one hat and build.
  GameObject& copy = w.Instantiate(variant);
  GameObject& copyOfCopy = w.Instantiate(copy);
  for (const GameObject* figure : {&copy, &copyOfCopy}) {
    // Were each copy dressed afresh on top of what it inherited, the pieces would add up: 4 on the
    // first copy, 6 on the second.
    EXPECT_EQ(hats(*figure), 2);
    // Likewise a girth applied again would give 0.6 * 1.5 = 0.9 on the first copy and 1.35 on the
    // next.
    EXPECT_FLOAT_EQ(Shape(*figure, "Chest shape")->transform().LocalScale().x, 0.6f);
    EXPECT_EQ(Shape(*figure, "Chest shape")->SharedMaterial()->color, glm::vec4(0, 0, 1, 1));
  }
}

}  // namespace
