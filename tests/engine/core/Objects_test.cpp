// Transforms, component lookup, handles and copying templates.

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/MathUtil.h"
#include "engine/core/Reflection.h"
#include "tests/support/TestWorld.h"

using engine::Component;
using engine::GameObject;
using engine::Handle;
using testing_support::TestWorld;

namespace {
// Object trees are built in a TestWorld and checked for transforms, component lookup and template
// copying, while the engine's rotation math and the quaternion field format are tested on their
// own. Near compares two vectors per axis within an absolute tolerance. Copying goes through the
// shared TypeRegistry: a component type must be registered before Instantiate meets it, and its
// Describe names the fields that a copy takes over. Handles then show whether a reference leads to
// the copy, the template or a destroyed object.
bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }
}  // namespace

TEST(Transform, EulerOrderAndAxes) {
  // (0, 90, 0) turns forward to +X; a positive pitch tilts forward down.
  EXPECT_TRUE(Near(engine::QuatFromEuler({0, 90, 0}) * engine::kForward, {1, 0, 0}));
  EXPECT_TRUE(Near(engine::QuatFromEuler({30, 0, 0}) * engine::kForward, {0, -0.5f, 0.8660254f}));
  // z first, then x, then y
  const glm::quat q = engine::QuatFromEuler({20, 40, 60});
  // Quaternion products apply from right to left: 60 about forward first, then 20 about right,
  // then 40 about up.
  const glm::quat manual = engine::AngleAxis(40, engine::kUp) * engine::AngleAxis(20, engine::kRight) *
                           engine::AngleAxis(60, engine::kForward);
  // q and -q are the same rotation, so the absolute value of the dot product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(q, manual)), 1.0f, 1e-6f);
  const glm::vec3 e = engine::EulerFromQuat(q);
  EXPECT_TRUE(Near(e, {20, 40, 60}, 1e-3f)) << e.x << " " << e.y << " " << e.z;
  EXPECT_TRUE(Near(engine::EulerFromQuat(engine::QuatFromEuler({-10, 0, 0})), {350, 0, 0}, 1e-3f));
}

TEST(Transform, ParentingKeepsWorldOrLocalValues) {
  TestWorld world;
  auto& parent = world.CreateObject("parent");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  auto& child = world.CreateObject("child");
  child.transform().SetPosition({0, 0, 1});

  // Keeping world values means new local ones: under a parent scaled by 2, the child's local scale
  // must become 0.5 for its lossy scale to stay 1.
  child.transform().SetParent(&parent.transform(), /*keepWorld=*/true);
  EXPECT_TRUE(Near(child.transform().Position(), {0, 0, 1}));
  EXPECT_TRUE(Near(child.transform().LossyScale(), {1, 1, 1}));

  auto& other = world.CreateObject("other");
  other.transform().SetLocalPosition({0, 0, 1});
  // Local values stay and the world pose changes: (0, 0, 1) doubles to (0, 0, 2), turns to (2, 0,
  // 0) and is shifted by the parent's 10 to (12, 0, 0).
  other.transform().SetParent(&parent.transform(), /*keepWorld=*/false);
  EXPECT_TRUE(Near(other.transform().LocalPosition(), {0, 0, 1}));
  EXPECT_TRUE(Near(other.transform().Position(), {12, 0, 0}));  // rotated to +X, scaled by 2
  EXPECT_TRUE(Near(other.transform().Forward(), {1, 0, 0}));

  // other already hangs under parent, so this would close a loop in the hierarchy and is refused.
  EXPECT_THROW(parent.transform().SetParent(&other.transform()), std::invalid_argument);
}

TEST(Transform, LookAtKeepsWorldUpAndRotateTurnsInOwnAxes) {
  TestWorld world;
  auto& go = world.CreateObject("eye");
  go.transform().SetPosition({1, 1, 1});
  go.transform().LookAt(glm::vec3(1, 1, 5));
  EXPECT_TRUE(Near(go.transform().Forward(), {0, 0, 1}));
  go.transform().LookAt(glm::vec3(5, 1, 1));
  EXPECT_TRUE(Near(go.transform().Forward(), {1, 0, 0}));
  EXPECT_TRUE(Near(go.transform().Up(), {0, 1, 0}));
  // Pitch about its own x axis (now world -Z): positive pitch tilts forward down.
  go.transform().Rotate({90, 0, 0});
  EXPECT_TRUE(Near(go.transform().Forward(), {0, -1, 0}));
}

namespace {
struct Marker : Component {
  int id = 0;
};
struct Other : Component {};
}  // namespace

// Lookup goes depth first: a1 (id 2), below a, comes before a's sibling b (id 3). Deactivating a
// hides a1 as well, though a1 itself was not switched off, unless true is passed to include
// inactive objects.
TEST(Objects, ComponentLookupInHierarchyOrderWithActiveFilter) {
  TestWorld world;
  auto& root = world.CreateObject("root");
  auto& a = world.CreateObject("a", &root.transform());
  auto& a1 = world.CreateObject("a1", &a.transform());
  auto& b = world.CreateObject("b", &root.transform());
  a.AddComponent<Marker>().id = 1;
  a1.AddComponent<Marker>().id = 2;
  b.AddComponent<Marker>().id = 3;
  root.AddComponent<Other>();

  auto ids = [](const std::vector<Marker*>& v) {
    std::vector<int> r;
    for (auto* m : v) r.push_back(m->id);
    return r;
  };
  EXPECT_EQ(ids(root.GetComponentsInChildren<Marker>()), (std::vector<int>{1, 2, 3}));
  a.SetActive(false);
  EXPECT_EQ(ids(root.GetComponentsInChildren<Marker>()), (std::vector<int>{3}));
  EXPECT_EQ(ids(root.GetComponentsInChildren<Marker>(true)), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(root.GetComponentInChildren<Marker>()->id, 3);
  a.SetActive(true);
  EXPECT_EQ(root.GetComponentInChildren<Marker>()->id, 1);
  EXPECT_NE(a1.GetComponentInParent<Other>(), nullptr);
  EXPECT_EQ(a1.GetComponentInParent<Marker>()->id, 2) << "the object itself comes first";
  EXPECT_EQ(root.GetComponent<Marker>(), nullptr);
}

namespace {
// A template of a character: the gun points at its own muzzle, the aim points outside.
struct Muzzle : Component {
  float flash = 0;
  static void Describe(engine::TypeBuilder<Muzzle>& t) { t.Field("flash", &Muzzle::flash); }
};
// createdWith records what OnCreate found: -1 if it never ran, 0 for a null muzzle, 1 for a set
// one. Describe leaves it out, so a copy starts at -1 and another value comes from its own
// OnCreate.
struct GunPart : Component {
  Handle<Muzzle> muzzle;
  Handle<GameObject> aim;
  std::vector<Handle<GameObject>> parts;
  float spread = 0;
  int createdWith = -1;
  void OnCreate() override { createdWith = muzzle ? 1 : 0; }
  static void Describe(engine::TypeBuilder<GunPart>& t) {
    t.Field("muzzle", &GunPart::muzzle)
        .Field("aim", &GunPart::aim)
        .Field("parts", &GunPart::parts)
        .Field("spread", &GunPart::spread);
  }
};
}  // namespace

TEST(Objects, CopyingATemplateRemapsReferencesIntoTheCopy) {
  auto& reg = engine::TypeRegistry::Instance();
  reg.Register<Muzzle>("test.Muzzle");
  reg.Register<GunPart>("test.GunPart");

  TestWorld world;
  auto& outside = world.CreateObject("aim target");
  auto& tmpl = world.CreateTemplate("gun");
  auto& barrel = world.CreateTemplate("barrel", &tmpl.transform());
  barrel.transform().SetLocalPosition({0, 0, 0.5f});
  auto& muzzle = barrel.AddComponent<Muzzle>();
  muzzle.flash = 0.25f;
  auto& gun = tmpl.AddComponent<GunPart>();
  gun.muzzle = &muzzle;
  gun.aim = &outside;
  // One handle into the template and one out of it: each element must be remapped or kept on its
  // own.
  gun.parts = {Handle<GameObject>(barrel), Handle<GameObject>(outside)};
  gun.spread = 3;
  EXPECT_EQ(gun.createdWith, -1) << "templates never run";

  auto& holder = world.CreateObject("hand");
  holder.transform().SetPosition({5, 0, 0});
  // The copy goes under holder, so the barrel's 0.5 along Z is added to the hand at (5, 0, 0) and
  // puts the muzzle at (5, 0, 0.5).
  GameObject& copy = world.Instantiate(tmpl, holder.transform());
  auto* cg = copy.GetComponent<GunPart>();
  ASSERT_NE(cg, nullptr);
  auto* cm = copy.GetComponentInChildren<Muzzle>();
  ASSERT_NE(cm, nullptr);
  EXPECT_NE(cm, &muzzle);
  EXPECT_EQ(cg->muzzle.Get(), cm) << "a reference inside the template points into the copy";
  EXPECT_EQ(cg->aim.Get(), &outside) << "a reference outside stays";
  EXPECT_EQ(cg->parts[0].Get(), &cm->gameObject());
  EXPECT_EQ(cg->parts[1].Get(), &outside);
  EXPECT_FLOAT_EQ(cg->spread, 3);
  EXPECT_FLOAT_EQ(cm->flash, 0.25f);
  EXPECT_EQ(cg->createdWith, 1) << "fields are copied before the creation step";
  EXPECT_TRUE(Near(cm->transform().Position(), {5, 0, 0.5f}));

  // At a position and rotation, and at the template's own pose.
  GameObject& placed = world.Instantiate(tmpl, {1, 2, 3}, engine::QuatFromEuler({0, 90, 0}));
  EXPECT_TRUE(Near(placed.transform().Position(), {1, 2, 3}));
  // A 90 degree turn about Y swings the barrel's (0, 0, 0.5) to (0.5, 0, 0), which added to (1, 2,
  // 3) gives x = 1.5.
  EXPECT_TRUE(Near(placed.GetComponentInChildren<Muzzle>()->transform().Position(), {1.5f, 2, 3}));
  GameObject& plain = world.Instantiate(tmpl);
  EXPECT_EQ(plain.transform().Parent(), nullptr);
  EXPECT_TRUE(Near(plain.transform().Position(), {0, 0, 0}));

  // Destroying the copy leaves the template alone.
  Handle<Muzzle> hm(cm);
  world.Destroy(copy);
  world.Frame();
  EXPECT_FALSE(hm);
  EXPECT_TRUE(Handle<Muzzle>(&muzzle));
}

TEST(Objects, CopyingAnUnregisteredComponentIsAClearError) {
  // Declared inside the test so that no other test can put it in the shared registry.
  struct Unregistered : Component {};
  TestWorld world;
  auto& tmpl = world.CreateTemplate("t");
  tmpl.AddComponent<Unregistered>();
  try {
    world.Instantiate(tmpl);
    FAIL() << "expected an error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("not registered"), std::string::npos);
  }
}

TEST(Objects, DestroyingAComponentAloneAndKeepingObjectsAcrossUnloads) {
  TestWorld world;
  auto& go = world.CreateObject("go");
  auto& m = go.AddComponent<Marker>();
  Handle<Marker> h(m);
  world.Destroy(m);
  EXPECT_EQ(go.GetComponent<Marker>(), nullptr) << "lookups stop finding it at once";
  world.Frame();
  EXPECT_FALSE(h);
  EXPECT_TRUE(Handle<GameObject>(go));

  go.SetSceneId(3);
  auto& kept = world.CreateObject("kept");
  kept.SetSceneId(3);
  // Both roots were in scene 3; moving kept to the persistent scene leaves only go in the list for
  // 3.
  world.KeepAcrossUnloads(kept);
  EXPECT_EQ(world.RootObjects(3).size(), 1u);
  EXPECT_EQ(kept.SceneId(), engine::World::kPersistentScene);
}

namespace {
// The FieldTraits calls take a context. A quaternion holds no references, so one that writes empty
// values and reads null is enough.
struct NullContext : engine::FieldContext {
  engine::Value WriteObject(const GameObject*) override { return {}; }
  GameObject* ReadObject(const engine::Value&) override { return nullptr; }
  engine::Value WriteComponent(const Component*) override { return {}; }
  Component* ReadComponent(const engine::Value&, const std::type_info&) override { return nullptr; }
  engine::Value WriteAsset(const void*, const std::type_info&) override { return {}; }
  std::shared_ptr<void> ReadAsset(const engine::Value&, const std::type_info&) override { return nullptr; }
};
}  // namespace

TEST(Reflection, RotationsRoundTripWithoutDrift) {
  NullContext ctx;
  using Traits = engine::FieldTraits<glm::quat>;
  for (const glm::vec3 e : {glm::vec3(0, 45, 0), glm::vec3(-30, 90, 10), glm::vec3(12.5f, 0, 0)}) {
    glm::quat q = engine::QuatFromEuler(e);
    for (int i = 0; i < 5; ++i) {
      engine::Value v = Traits::Write(q, ctx);
      Traits::Read(v, q, ctx);
    }
    const engine::Value v = Traits::Write(q, ctx);
    // The expected angles take the same way through a quaternion, since EulerFromQuat may return
    // another form of an angle, such as 350 for -10. The written form is three angles rounded to a
    // thousandth of a degree, and they must still match after five round trips.
    const glm::vec3 expected = engine::EulerFromQuat(engine::QuatFromEuler(e));
    ASSERT_TRUE(v.IsArray());
    ASSERT_EQ(v.AsArray().size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(v.AsArray()[k].AsNumber(), std::round(expected[k] * 1000.0) / 1000.0);
  }
}

namespace {
// Component is not the first base here: copying must still reach the right fields.
struct Tagged {
  virtual ~Tagged() = default;
  int tag = 7;
};
// Tagged comes first with its own data, so the Component part usually starts at another address
// than the whole object; a raw pointer cast between the two would land on the wrong bytes.
struct SecondBase : Tagged, Component {
  float value = 0;
  static void Describe(engine::TypeBuilder<SecondBase>& t) { t.Field("value", &SecondBase::value); }
};
}  // namespace

TEST(Objects, CopiesComponentsWhoseComponentBaseIsNotFirst) {
  engine::TypeRegistry::Instance().Register<SecondBase>("test.SecondBase");
  TestWorld world;
  auto& tmpl = world.CreateTemplate("t");
  tmpl.AddComponent<SecondBase>().value = 2.5f;
  auto* copy = world.Instantiate(tmpl).GetComponent<SecondBase>();
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->value, 2.5f);
  // tag is not described, so 7 comes from the copy's own initializer; another number would mean
  // the copy wrote to the wrong place.
  EXPECT_EQ(copy->tag, 7);
}
