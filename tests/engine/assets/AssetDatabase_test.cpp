/*
 * Runs AssetDatabase over JSON files, taken from the fixtures folder or written to a scratch
 * folder, and checks what ends up in the world and in the database. The good-data tests load
 * templates and configuration assets, follow their references, copy them or write them back, and
 * compare addresses to prove sharing. The bad-data cases go through one parameterised body that
 * catches AssetError, looks for an expected problem and then checks that earlier loads survived
 * and nothing new stayed. They all rest on a fixture that registers the test types and clears the
 * Probe log first.
 */
#include "engine/assets/AssetDatabase.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/assets/JsonFormat.h"
#include "tests/engine/assets/AssetTestTypes.h"
#include "tests/support/TestWorld.h"

using namespace asset_test;
using engine::AssetDatabase;
using engine::AssetError;
using engine::GameObject;

namespace {

// gtest builds a new fixture object for each test, so the world starts afresh every time, while
// the type registry and the Probe log are static and carry over from one test to the next.
class AssetDatabaseTest : public ::testing::Test {
 protected:
  // Registration has to come before any load, because component and configuration types are found
  // by the names given there. It is repeated for every test that runs in the same process.
  void SetUp() override {
    RegisterTestTypes();
    // The log is shared by all Probe objects of the process, so entries left by an earlier test
    // would break the check for an empty log in the bad-data test.
    Probe::Log().clear();
  }
  // Each test body builds its AssetDatabase as a local on top of this world. The local is
  // destroyed when the body ends, before this member, so the database does not outlive the world
  // it refers to.
  testing_support::TestWorld world;
};

// Compares two values recursively, allowing numbers to differ by at most eps. Structure, keys and
// everything that is not a number must match exactly.
bool SameWithin(const engine::Value& a, const engine::Value& b, double eps) {
  // The integer or floating kind has to agree too: 1 and 1.0 count as different even though their
  // distance is 0. This catches a field that changes its number kind when written again.
  if (a.IsNumber() && b.IsNumber()) return a.IsInt() == b.IsInt() && std::abs(a.AsNumber() - b.AsNumber()) <= eps;
  // The sizes are compared before the loop, which indexes both arrays with the same i and would
  // otherwise run past the end of the shorter one.
  if (a.IsArray() && b.IsArray()) {
    if (a.AsArray().size() != b.AsArray().size()) return false;
    for (std::size_t i = 0; i < a.AsArray().size(); ++i)
      if (!SameWithin(a.AsArray()[i], b.AsArray()[i], eps)) return false;
    return true;
  }
  if (a.IsMap() && b.IsMap()) {
    if (a.AsMap().size() != b.AsMap().size()) return false;
    // Entries are paired by position and not looked up by key, so two maps with the same content
    // in another key order are different. The writer therefore has to keep a stable order.
    for (std::size_t i = 0; i < a.AsMap().size(); ++i)
      if (a.AsMap()[i].first != b.AsMap()[i].first || !SameWithin(a.AsMap()[i].second, b.AsMap()[i].second, eps)) return false;
    return true;
  }
  // Reached by strings, booleans and nulls, and by two values of different kinds, such as an array
  // against a map.
  return a == b;
}

// The index goes straight to GetChild, so callers make sure that the child exists, as the round
// trip does by asserting ChildCount first.
GameObject& Child(GameObject& g, std::size_t i) { return g.transform().GetChild(i).gameObject(); }

// Builds a hierarchy in memory, writes it to text, loads that text as a template and compares the
// two field by field. Nearly every value differs from its type's default, since a field lost in
// writing would otherwise come back as the default and go unnoticed.
TEST_F(AssetDatabaseTest, WrittenHierarchyLoadsBackWithItsReferencesAndWritesTheSame) {
  TempAssets tmp;
  tmp.Write("configs/test.json", R"({"type": "TestConfig", "fields": {"label": "saved"}})");
  AssetDatabase db(world, tmp.Root());
  // The configuration asset is loaded through the same database that later writes the hierarchy,
  // so it can be written as a reference to its file.
  auto config = db.LoadConfig<TestConfig>("configs/test.json");

  GameObject& root = world.CreateObject("Root");
  GameObject& child = world.CreateObject("Child", &root.transform());
  child.SetLayer(5);
  child.transform().SetLocalPosition({1, 2, 3});
  child.transform().SetLocalEulerAngles({10, 20, 30});
  child.transform().SetLocalScale({2, 2, 0.5f});
  auto& rootHolder = root.AddComponent<Holder>();
  auto& childHolder = child.AddComponent<Holder>();
  auto& mover = child.AddComponent<Mover>();
  // 0.1 has no exact binary form, so the exact comparison of the loaded speed further down holds
  // only if the text keeps enough digits to restore the same float.
  mover.speed = 0.1f;
  mover.SetEnabled(false);
  rootHolder.target = &child;
  rootHolder.peer = &childHolder;
  rootHolder.mover = &mover;
  rootHolder.config = config;
  rootHolder.stats = {7.5f, {1, 2, 3}};
  rootHolder.turn = engine::QuatFromEuler({0, 45, 0});
  rootHolder.mode = Mode::Run;
  // Holds a parent, a child and an empty handle in one list. The null entry must keep its place,
  // so that the loaded list still has three elements.
  rootHolder.points = {&root, &child, nullptr};
  childHolder.peer = &rootHolder;  // a reference back up the hierarchy
  child.SetActive(false);

  const engine::Value written = db.WriteHierarchy({&root});
  // Going through text and a file, instead of passing the value on directly, puts the JSON writer
  // and parser into the round trip as well.
  tmp.Write("prefabs/round.json", engine::ToJson(written));
  GameObject& loaded = db.LoadTemplate("prefabs/round.json");

  // The assertions stop the test here if the shape is wrong, because the following lines take
  // child 0 without checking that it exists.
  ASSERT_TRUE(loaded.IsTemplate());
  ASSERT_EQ(loaded.transform().ChildCount(), 1u);
  GameObject& lchild = Child(loaded, 0);
  EXPECT_EQ(lchild.Name(), "Child");
  EXPECT_EQ(lchild.Layer(), 5);
  EXPECT_FALSE(lchild.ActiveSelf());
  EXPECT_NEAR(glm::distance(lchild.transform().LocalPosition(), glm::vec3(1, 2, 3)), 0, 1e-6);
  // A quaternion and its negation describe the same rotation, so the absolute dot product is
  // compared with 1. The rotation is stored as Euler angles in the file and may come back with the
  // other sign.
  EXPECT_NEAR(std::abs(glm::dot(lchild.transform().LocalRotation(), child.transform().LocalRotation())), 1, 1e-6);
  EXPECT_EQ(lchild.transform().LocalScale(), glm::vec3(2, 2, 0.5f));

  auto* lh = loaded.GetComponent<Holder>();
  auto* lch = lchild.GetComponent<Holder>();
  auto* lm = lchild.GetComponent<Mover>();
  ASSERT_TRUE(lh && lch && lm);
  // Addresses are compared, not names: the handles must point into the loaded hierarchy and not
  // back at the objects they were written from, which still live in the same world.
  EXPECT_EQ(lh->target.Get(), &lchild);
  EXPECT_EQ(lh->peer.Get(), lch);
  EXPECT_EQ(lh->mover.Get(), lm);
  EXPECT_EQ(lch->peer.Get(), lh);
  EXPECT_EQ(lh->config, config);  // shared, not a second copy
  EXPECT_EQ(lh->stats.hp, 7.5f);
  EXPECT_EQ(lh->stats.levels, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_NEAR(std::abs(glm::dot(lh->turn, rootHolder.turn)), 1, 1e-6);
  EXPECT_EQ(lh->mode, Mode::Run);
  ASSERT_EQ(lh->points.size(), 3u);
  EXPECT_EQ(lh->points[0].Get(), &loaded);
  EXPECT_EQ(lh->points[1].Get(), &lchild);
  EXPECT_TRUE(lh->points[2].IsNull());
  EXPECT_EQ(lm->speed, 0.1f);
  EXPECT_FALSE(lm->Enabled());

  // Written again, the loaded copy gives the same file (rotations to within float rounding).
  EXPECT_TRUE(SameWithin(db.WriteHierarchy({&loaded}), written, 1e-5)) << engine::ToJson(db.WriteHierarchy({&loaded}));
}

// Covers both sides of a copy: handles to objects inside the template must move to the matching
// objects of the copy, while handles to another template and to a configuration asset must stay as
// they are.
TEST_F(AssetDatabaseTest, CopyOfATemplateRefersIntoTheCopyAndSharesWhatIsOutside) {
  AssetDatabase db(world, FixturesRoot());
  GameObject& gun = db.LoadTemplate("prefabs/gun.json");
  GameObject& muzzle = Child(gun, 0);
  auto* holder = gun.GetComponent<Holder>();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->target.Get(), &muzzle);
  // The holder is its own peer in this fixture, which gives a self-reference that the copy must
  // turn to its own component.
  EXPECT_EQ(holder->peer.Get(), holder);
  EXPECT_EQ(holder->mover.Get(), muzzle.GetComponent<Mover>());
  EXPECT_EQ(muzzle.transform().LocalPosition(), glm::vec3(0, 0.5f, 1));
  GameObject& bullet = db.LoadTemplate("prefabs/bullet.json");
  EXPECT_EQ(muzzle.GetComponent<Mover>()->bulletTemplate.Get(), &bullet);  // loaded once
  EXPECT_EQ(bullet.Layer(), 9);

  // The template stays loaded and unchanged. The checks below repeat those made on gun, now with
  // the addresses of the copy.
  GameObject& copy = world.Instantiate(gun);
  EXPECT_FALSE(copy.IsTemplate());
  GameObject& copyMuzzle = Child(copy, 0);
  auto* ch = copy.GetComponent<Holder>();
  EXPECT_EQ(ch->target.Get(), &copyMuzzle);
  EXPECT_EQ(ch->peer.Get(), ch);
  EXPECT_EQ(ch->mover.Get(), copyMuzzle.GetComponent<Mover>());
  EXPECT_EQ(ch->points[0].Get(), &copy);
  EXPECT_EQ(ch->points[1].Get(), &copyMuzzle);
  // The bullet is a separate template outside the copied hierarchy, so the copied handle still
  // leads to the one loaded bullet.
  EXPECT_EQ(copyMuzzle.GetComponent<Mover>()->bulletTemplate.Get(), &bullet);
  EXPECT_EQ(ch->config, holder->config);
  // The same component state gives two answers: the copy is live in the world, while the component
  // of a template does not count as active.
  EXPECT_TRUE(ch->IsActiveAndEnabled());
  EXPECT_FALSE(holder->IsActiveAndEnabled());
}

// A deferred reference checks only that its file is there; the template is read when the
// reference is first followed, a file that does not load says so then (and is tried again
// once mended), and a copy or a write keeps the reference as it was given.
TEST_F(AssetDatabaseTest, DeferredReferencesLoadTheirTemplateWhenFirstFollowed) {
  TempAssets tmp;
  tmp.Write("prefabs/a.json", R"({"objects": [{"name": "A", "components": [{"type": "Holder"}]}]})");
  // Mode declares only 0 and 1, so the value 7 makes this template fail, but not before something
  // follows a reference to it.
  tmp.Write("prefabs/broken.json", R"({"objects": [{"name": "B", "components": [{"type": "Holder", "fields": {"mode": 7}}]}]})");
  // The three items cover a deferred asset with a component named, a deferred asset without one,
  // and a local ref to id 2, the Holder of the child in the same file.
  tmp.Write("prefabs/shelf.json", R"({"objects": [{"id": 1, "name": "Shelf", "components": [{"type": "Shelf", "fields": {"items": [
      {"asset": "prefabs/a.json", "component": "Holder"}, {"asset": "prefabs/broken.json"}, {"ref": 2}]}}],
      "children": [{"id": 2, "name": "Local", "components": [{"type": "Holder"}]}]}]})");
  AssetDatabase db(world, tmp.Root());
  GameObject& shelfRoot = db.LoadTemplate("prefabs/shelf.json");
  Shelf* shelf = shelfRoot.GetComponent<Shelf>();
  ASSERT_NE(shelf, nullptr);
  ASSERT_EQ(shelf->items.size(), 3u);
  EXPECT_FALSE(db.IsLoaded("prefabs/a.json"));
  EXPECT_FALSE(shelf->items[0].Loaded());
  EXPECT_TRUE(shelf->items[2].Loaded());  // a reference into the same file resolves at once
  EXPECT_EQ(shelf->items[2].Get(), Child(shelfRoot, 0).GetComponent<Holder>());
  // Taken before any item is followed, and compared near the end with a second writing made after
  // two items have loaded. Equal results show that following a reference does not alter its
  // written form.
  const engine::Value written = db.WriteHierarchy({&shelfRoot});

  // This call loads prefabs/a.json. The item is a Holder reference, so the result is the component
  // on the template's root and not the object itself.
  Holder* a = shelf->items[0].Get();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject().Name(), "A");
  EXPECT_TRUE(a->gameObject().IsTemplate());
  EXPECT_EQ(&db.LoadTemplate("prefabs/a.json"), &a->gameObject());  // loaded once, shared

  try {
    shelf->items[1].Get();
    // ADD_FAILURE records the failure and goes on, whereas FAIL would return and skip the
    // remaining checks of this test.
    ADD_FAILURE() << "a template with a bad field loaded";
  } catch (const AssetError& e) {
    EXPECT_EQ(e.Problems().at(0).file, "prefabs/broken.json");
  }
  EXPECT_FALSE(shelf->items[1].Loaded());
  EXPECT_FALSE(db.IsLoaded("prefabs/broken.json"));  // nothing of it kept
  // Writes the same path again without the bad field. The next Get must read the file anew, which
  // it can do only if the earlier failure was not remembered.
  tmp.Write("prefabs/broken.json", R"({"objects": [{"name": "B", "components": [{"type": "Holder"}]}]})");
  ASSERT_NE(shelf->items[1].Get(), nullptr);

  // A copy shares what is loaded and defers the same way; writing gives back the file's form.
  GameObject& copy = world.Instantiate(shelfRoot);
  Shelf* copied = copy.GetComponent<Shelf>();
  EXPECT_EQ(copied->items[0].Get(), a);
  // A local reference behaves like an ordinary handle when copied and leads to the copy's own
  // child.
  EXPECT_EQ(copied->items[2].Get(), Child(copy, 0).GetComponent<Holder>());
  EXPECT_EQ(written, db.WriteHierarchy({&shelfRoot}));
  // Walks objects/0/components/0/fields/items of the first writing, so the two comparisons below
  // see the raw form of the references.
  const engine::Value& items =
      *written.Find("objects")->AsArray().at(0).Find("components")->AsArray().at(0).Find("fields")->Find("items");
  EXPECT_EQ(items.AsArray().at(0), engine::Value(engine::Value::Map{{"asset", "prefabs/a.json"}, {"component", "Holder"}}));
  EXPECT_EQ(items.AsArray().at(1), engine::Value(engine::Value::Map{{"asset", "prefabs/broken.json"}}));

  // A file that is not there is refused when the reference is read, as any reference is.
  tmp.Write("prefabs/gap.json",
            R"({"objects": [{"components": [{"type": "Shelf", "fields": {"items": [{"asset": "prefabs/none.json"}]}}]}]})");
  try {
    db.LoadTemplate("prefabs/gap.json");
    ADD_FAILURE() << "a reference to a missing file was taken";
  } catch (const AssetError& e) {
    EXPECT_NE(e.Problems().at(0).Text().find("prefabs/none.json"), std::string::npos) << e.what();
    // The path must name the element as well as the field, so that a bad entry can be found in a
    // long list.
    EXPECT_NE(e.Problems().at(0).Text().find("items/0"), std::string::npos) << e.what();
  }
}

// Most expected values equal the defaults declared in TestConfig and OtherConfig. The rest of the
// test reaches the same assets by other routes and expects the same pointers.
TEST_F(AssetDatabaseTest, ConfigurationAssetKeepsDefaultsForMissingFieldsAndIsShared) {
  AssetDatabase db(world, FixturesRoot());
  auto c = db.LoadConfig<TestConfig>("configs/test.json");
  // The declared default is 15, so 12 can only have come from the file.
  EXPECT_EQ(c->speed, 12.0f);
  EXPECT_EQ(c->count, 3);
  EXPECT_EQ(c->label, "default");
  EXPECT_EQ(c->offset, glm::vec3(0, 1, 0));
  EXPECT_TRUE(c->flag);
  // Asserted because the next lines dereference the pointer.
  ASSERT_TRUE(c->other);
  EXPECT_EQ(c->other->value, 0.25f);
  ASSERT_EQ(c->other->templates.size(), 1u);
  EXPECT_EQ(c->other->templates[0].Get(), &db.LoadTemplate("prefabs/bullet.json"));

  // The extra "./" must not create a second asset: the path is brought to one normal form before
  // it is looked up.
  EXPECT_EQ(db.LoadConfig<TestConfig>("configs/./test.json"), c);
  EXPECT_EQ(db.LoadConfig<OtherConfig>("configs/other.json"), c->other);
  EXPECT_EQ(db.LoadTemplate("prefabs/gun.json").GetComponent<Holder>()->config, c);
  // The lookup from pointer to path gives the normal form, although the asset was also asked for
  // with "./" in its path.
  EXPECT_EQ(*db.PathOfConfig(c.get()), "configs/test.json");
}

// --- Bad data ----------------------------------------------------------------------------

struct BadCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters that gtest accepts in names.
  const char* name;
  // Maps a path within the assets folder to the text written there. It may be empty, as in the
  // case of a missing file.
  std::map<std::string, std::string> files;
  const char* load;  // the file loaded; its kind is told by its folder
  // Differs from the loaded file when the problem lies in a file that it refers to, such as
  // prefabs/b.json reached from prefabs/x.json.
  const char* file;  // expected in the report
  // Steps through the JSON, joined by slashes and counted from 0. It is compared exactly and is
  // empty when the problem concerns the file as a whole, such as a syntax error.
  const char* path;
  // Only a part of the message needs to be given, since it is searched for as a substring.
  const char* message;
};

// The object has id 1 and its Holder id 2, which the reference cases depend on: ref 2 is a
// component where an object is wanted, and ref 99 does not exist. The bad-data test also searches
// for this exact text, spaces included, so a change here must be made there too.
const char* const kHolderPrefab = R"({"objects": [{"id": 1, "components": [{"type": "Holder", "id": 2, "fields": %s}]}]})";

// Puts fields, a JSON object with its own braces, in place of the two characters %s. Plain
// replacement is used, so percent signs and quotes in fields need no escaping.
std::string HolderWith(const std::string& fields) {
  std::string s = kHolderPrefab;
  s.replace(s.find("%s"), 2, fields);
  return s;
}

// Some numbers here would look valid after a narrowing conversion: 4294967297 is 2^32 + 1 and cut
// to 32 bits becomes 1, which for mode would be Run. 18446744073709551617 exceeds 64 bits and is
// read as a double, so its message shows the nearest one, 18446744073709551616. An index in a path
// points at the faulty element itself: in levels [1, 2.5] the problem is at levels/1.
const BadCase kBadCases[] = {
    {"UnknownComponent",
     {{"prefabs/x.json", R"({"objects": [{"components": [{"type": "Gnu"}]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/type",
     "unknown component type 'Gnu'"},
    {"MisspelledComponent",
     {{"prefabs/x.json", R"({"objects": [{"components": [{"type": "Mvoer"}]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/type",
     "unknown component type 'Mvoer' (did you mean 'Mover'?)"},
    {"UnknownField",
     {{"prefabs/x.json", R"({"objects": [{"components": [{"type": "Mover", "fields": {"sped": 1}}]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/sped",
     "unknown field of Mover (fields: speed, direction"},
    {"WrongType",
     {{"prefabs/x.json", R"({"objects": [{"components": [{"type": "Mover", "fields": {"speed": "fast"}}]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/speed",
     "expected a number, got a string"},
    {"WrongTypeDeepInside",
     {{"prefabs/x.json", HolderWith(R"({"stats": {"levels": [1, 2.5]}})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/stats/levels/1",
     "expected an integer, got a number"},
    {"DanglingReference",
     {{"prefabs/x.json", HolderWith(R"({"target": {"ref": 99}})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/target/ref",
     "no object or component with id 99 in this file"},
    {"ReferenceToTheWrongKind",
     {{"prefabs/x.json", HolderWith(R"({"target": {"ref": 2}})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/target",
     "expected a reference to an object, id 2 is a component"},
    {"MalformedReference",
     {{"prefabs/x.json", HolderWith(R"({"target": "Muzzle"})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/target",
     "expected null, {\"ref\": id} or {\"asset\": path}, got a string"},
    {"MissingReferencedFile",
     {{"prefabs/x.json", HolderWith(R"({"_config": {"asset": "configs/missing.json"}})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/_config",
     "asset 'configs/missing.json': file not found"},
    {"MissingFile", {}, "prefabs/none.json", "prefabs/none.json", "", "file not found"},
    {"PathOutOfTheAssetsFolder",
     {{"prefabs/x.json", HolderWith(R"({"target": {"asset": "../../etc/passwd"}})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/target/asset",
     "leaves the assets folder"},
    {"WrongAssetType",
     {{"prefabs/x.json", HolderWith(R"({"_config": {"asset": "configs/o.json"}})")},
      {"configs/o.json", R"({"type": "OtherConfig"})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/_config",
     "asset 'configs/o.json': expected a TestConfig asset, the file holds a OtherConfig"},
    {"NoComponentOfThatType",
     {{"prefabs/x.json", HolderWith(R"({"mover": {"ref": 1}})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/mover",
     "has no Mover component"},
    {"SyntaxError",
     {{"prefabs/x.json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "",
     "line 2"},
    {"DuplicateKey",
     {{"prefabs/x.json", R"({"objects": [{"name": "A", "name": "B"}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "",
     "duplicate key \"name\""},
    {"DuplicateId",
     {{"prefabs/x.json", R"({"objects": [{"id": 1, "children": [{"id": 1}]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/children/0/id",
     "id 1 is used twice"},
    {"UnknownObjectKey",
     {{"prefabs/x.json", R"({"objects": [{"nmae": "A"}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/nmae",
     "unknown key of an object"},
    {"LayerOutOfRange",
     {{"prefabs/x.json", R"({"objects": [{"layer": 40}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/layer",
     "expected a layer number 0..31, got 40"},
    {"BadRotation",
     {{"prefabs/x.json", R"({"objects": [{"rotation": [0, 0]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/rotation",
     "expected Euler angles"},
    {"TwoRootsInATemplate",
     {{"prefabs/x.json", R"({"objects": [{}, {}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects",
     "exactly one root object, this file has 2"},
    {"ProblemInsideAReferencedTemplate",
     {{"prefabs/x.json",
       R"({"objects": [{"components": [{"type": "Mover", "fields": {"bulletTemplate": {"asset": "prefabs/b.json"}}}]}]})"},
      {"prefabs/b.json", R"({"objects": [{"components": [{"type": "Mover", "fields": {"speed": true}}]}]})"}},
     "prefabs/x.json",
     "prefabs/b.json",
     "objects/0/components/0/fields/speed",
     "expected a number, got a boolean"},
    {"TemplateCopyOfAMissingFile",
     {{"prefabs/x.json", R"({"objects": [{"children": [{"template": "prefabs/none.json"}]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/children/0/template",
     "template 'prefabs/none.json': file not found"},
    {"TemplateContainingItself",
     {{"prefabs/x.json", R"({"objects": [{"children": [{"template": "prefabs/x.json"}]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/children/0/template",
     "contains a copy of itself"},
    {"CopyInsideWhatATemplateRefersTo",
     {{"prefabs/x.json",
       R"({"objects": [{"components": [{"type": "Mover", "fields": {"bulletTemplate": {"asset": "prefabs/b.json"}}}]}]})"},
      {"prefabs/b.json", R"({"objects": [{"children": [{"template": "prefabs/x.json"}]}]})"}},
     "prefabs/x.json",
     "prefabs/b.json",
     "objects/0/children/0/template",
     "contains a copy of itself"},
    {"SetWithoutTemplate",
     {{"prefabs/x.json", R"({"objects": [{"set": {"Mover": {}}}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/set",
     "this object has no \"template\""},
    {"SetOnAMissingComponent",
     {{"scenes/x.json", R"({"objects": [{"template": "prefabs/good.json", "set": {"Holder": {"mode": 1}}}]})"}},
     "scenes/x.json",
     "scenes/x.json",
     "objects/0/set/Holder",
     "has no Holder component on its root"},
    {"SetWithABadField",
     {{"scenes/x.json", R"({"objects": [{"template": "prefabs/good.json", "set": {"Mover": {"speed": [1]}}}]})"}},
     "scenes/x.json",
     "scenes/x.json",
     "objects/0/set/Mover/speed",
     "expected a number, got an array"},
    {"ConfigWrongType",
     {{"configs/x.json", R"({"type": "TestConfig", "fields": {"count": 1.5}})"}},
     "configs/x.json",
     "configs/x.json",
     "fields/count",
     "expected an integer, got a number"},
    {"ConfigIntegerOutOfRange",
     {{"configs/x.json", R"({"type": "TestConfig", "fields": {"count": 4294967297}})"}},
     "configs/x.json",
     "configs/x.json",
     "fields/count",
     "expected an integer from -2147483648 to 2147483647, got 4294967297"},
    // Enumerations hold only their declared values; floats must be finite and fit; elements are named.
    {"EnumValueNotDeclared",
     {{"prefabs/x.json", HolderWith(R"({"mode": 2})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/mode",
     "expected one of 0 (Walk), 1 (Run), got 2"},
    {"EnumValueBeyond32Bits",
     {{"prefabs/x.json", HolderWith(R"({"mode": 4294967297})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/mode",
     "expected one of 0 (Walk), 1 (Run), got 4294967297"},
    {"EnumValueBeyond64Bits",
     {{"prefabs/x.json", HolderWith(R"({"mode": 18446744073709551617})")}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/mode",
     "expected one of 0 (Walk), 1 (Run), got 18446744073709551616"},
    {"FloatBeyondSinglePrecision",
     {{"prefabs/x.json", R"({"objects": [{"components": [{"type": "Mover", "fields": {"speed": 1e39}}]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/speed",
     "expected a number from -3.4028235e+38 to 3.4028235e+38, got 1e+39"},
    {"BadVectorElement",
     {{"prefabs/x.json", R"({"objects": [{"components": [{"type": "Mover", "fields": {"direction": [0, 1e40, 1]}}]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/components/0/fields/direction/1",
     "got 1e+40"},
    {"BadPositionElement",
     {{"prefabs/x.json", R"({"objects": [{"position": [0, 0, "up"]}]})"}},
     "prefabs/x.json",
     "prefabs/x.json",
     "objects/0/position/2",
     "expected a number, got a string"},
    {"IntegerBeyond64Bits",
     {{"configs/x.json", R"({"type": "TestConfig", "fields": {"count": 9223372036854775808}})"}},
     "configs/x.json",
     "configs/x.json",
     "fields/count",
     "expected an integer from -2147483648 to 2147483647, got 9223372036854775808"},
    {"NumberOverflow",
     {{"configs/x.json", "{\"type\": \"TestConfig\",\n \"fields\": {\"speed\": 1e309}}"}},
     "configs/x.json",
     "configs/x.json",
     "",
     "number overflow parsing '1e309' (expected a finite number) at line 2, column"},
    {"ConfigUnknownType",
     {{"configs/x.json", R"({"type": "NoSuchConfig"})"}},
     "configs/x.json",
     "configs/x.json",
     "type",
     "unknown configuration asset type 'NoSuchConfig'"},
    {"ConfigNamesAComponent",
     {{"configs/x.json", R"({"type": "Mover"})"}},
     "configs/x.json",
     "configs/x.json",
     "type",
     "'Mover' is not a configuration asset type"},
    {"SceneWithABadField",
     {{"scenes/x.json", R"({"objects": [{"components": [{"type": "Probe", "fields": {"tag": "x"}}]},
                            {"components": [{"type": "Probe", "fields": {"tag": 5}}]}]})"}},
     "scenes/x.json",
     "scenes/x.json",
     "objects/1/components/0/fields/tag",
     "expected a string, got an integer"},
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it, a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Adds the BadCase parameter to the common fixture, so each case gets its own world and an empty
// log.
class BadDataTest : public AssetDatabaseTest, public ::testing::WithParamInterface<BadCase> {};

// Loads two good assets, tries to load the case's broken file, and then checks both the report and
// that the world and the database look as they did before the attempt.
TEST_P(BadDataTest, IsReportedWithFileAndPathAndChangesNothingLoaded) {
  const BadCase& c = GetParam();
  TempAssets tmp;
  // This file also serves the cases that set fields on a template copy. It has a Mover but no
  // Holder, which is what makes setting a Holder there fail.
  tmp.Write("prefabs/good.json", R"({"objects": [{"name": "Good", "components": [{"type": "Mover"}]}]})");
  tmp.Write("prefabs/fresh.json", R"({"objects": [{"name": "Fresh"}]})");
  tmp.Write("configs/good.json", R"({"type": "TestConfig", "fields": {"speed": 1}})");
  for (auto& [path, text] : c.files) {
    // The search text is the start of kHolderPrefab, so texts from HolderWith gain the entry and
    // others are written unchanged. The offset 11 is the length of "fields": { with its quotes, so
    // {"mode": 2} becomes {"points": [...], "mode": 2}. The inserted text ends in a comma, so the
    // fields given to HolderWith must not be empty.
    std::string t = text;
    // Every bad file also pulls in a good template first, which must not stay loaded.
    if (auto p = t.find("\"components\": [{\"type\": \"Holder\", \"id\": 2, \"fields\": {"); p != std::string::npos)
      t.insert(t.find("\"fields\": {", p) + 11, R"("points": [{"asset": "prefabs/fresh.json"}], )");
    tmp.Write(path, t);
  }
  AssetDatabase db(world, tmp.Root());
  GameObject& good = db.LoadTemplate("prefabs/good.json");
  auto config = db.LoadConfig<TestConfig>("configs/good.json");
  // Counted after the good assets are in, so any later difference comes from the failed load.
  const std::size_t objects = world.ObjectCount();

  // Declared outside the try block because the report is examined after the catch.
  std::vector<engine::AssetProblem> problems;
  try {
    const std::string load = c.load;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    // LoadConfig<void> asks for no particular type, and scenes are loaded under number 7, the one
    // whose roots are checked at the end.
    if (load.rfind("configs/", 0) == 0)
      db.LoadConfig<void>(load);
    else if (load.rfind("scenes/", 0) == 0)
      db.LoadSceneObjects(load, 7);
    else
      db.LoadTemplate(load);
    // FAIL returns from the test at once, so the checks below run only after an AssetError.
    FAIL() << "loaded without an error";
  } catch (const AssetError& e) {
    problems = e.Problems();
  }
  // One problem must match in file, path and message together. Further problems in the same report
  // are allowed.
  bool found = false;
  for (auto& p : problems)
    found = found || (p.file == c.file && p.path == c.path && p.message.find(c.message) != std::string::npos);
  std::string all;
  for (auto& p : problems) all += p.Text() + "\n";
  EXPECT_TRUE(found) << "expected " << c.file << ": " << c.path << ": " << c.message << "\ngot:\n" << all;

  EXPECT_EQ(world.ObjectCount(), objects);
  // Asking about a path that the case never wrote is fine and gives false, so the same four checks
  // serve all cases.
  EXPECT_FALSE(db.IsLoaded(c.load));
  EXPECT_FALSE(db.IsLoaded("prefabs/fresh.json"));
  EXPECT_FALSE(db.IsLoaded("prefabs/b.json"));
  EXPECT_FALSE(db.IsLoaded("configs/o.json"));
  // The same address shows that the good template was kept, and not dropped and loaded again.
  EXPECT_EQ(&db.LoadTemplate("prefabs/good.json"), &good);
  EXPECT_EQ(db.LoadConfig<TestConfig>("configs/good.json"), config);
  EXPECT_EQ(config->speed, 1.0f);
  EXPECT_TRUE(Probe::Log().empty());  // no component of a broken scene ever ran
  // Covers the scene cases, in which the first object may be valid: it must not stay behind when a
  // later one is bad.
  EXPECT_TRUE(world.RootObjects(7).empty());
}

// The generator names each test after its case, so a failure reads as UnknownComponent and not as
// a number.
INSTANTIATE_TEST_SUITE_P(Cases, BadDataTest, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// An integer too large for 64 bits reads as a number: a float field takes it as any number.
TEST_F(AssetDatabaseTest, FloatFieldsTakeIntegersBeyond64Bits) {
  TempAssets tmp;
  tmp.Write("configs/x.json",
            R"({"type": "TestConfig", "fields": {"speed": 9223372036854775808, "offset": [18446744073709551616, 0, -1]}})");
  AssetDatabase db(world, tmp.Root());
  auto c = db.LoadConfig<TestConfig>("configs/x.json");
  // 2^63 and 2^64 are powers of two and have exact float forms, so exact comparison is right here.
  EXPECT_EQ(c->speed, 9223372036854775808.0f);
  EXPECT_EQ(c->offset.x, 18446744073709551616.0f);
}

// Puts four independent mistakes into one object: a layer below 0, an unknown type, a string for a
// number and a vector with two elements.
TEST_F(AssetDatabaseTest, EveryProblemOfAFileIsReportedAtOnce) {
  TempAssets tmp;
  tmp.Write("prefabs/x.json", R"({"objects": [{"layer": -1, "components": [
      {"type": "Gnu"},
      {"type": "Mover", "fields": {"speed": "a", "direction": [1, 2]}}]}]})");
  AssetDatabase db(world, tmp.Root());
  try {
    db.LoadTemplate("prefabs/x.json");
    FAIL();
  } catch (const AssetError& e) {
    std::vector<std::string> paths;
    for (auto& p : e.Problems()) paths.push_back(p.path);
    // The order is part of the check: the object's own keys come before its components, and those
    // follow file order. Component 1 is still examined after component 0 has failed.
    EXPECT_EQ(paths, (std::vector<std::string>{"objects/0/layer", "objects/0/components/0/type",
                                               "objects/0/components/1/fields/speed", "objects/0/components/1/fields/direction"}));
    // The exception text joins file, path and message with colons, so it can be read without going
    // through Problems.
    EXPECT_NE(std::string(e.what()).find("prefabs/x.json: objects/0/components/1/fields/direction: expected an array of 3 numbers"),
              std::string::npos);
  }
}

// A bulletTemplate is a reference and not a nested copy, so a cycle is allowed. The same cycle
// made with "template" keys would need endless nesting and is refused in the table above.
TEST_F(AssetDatabaseTest, TemplatesThatReferToEachOtherLoad) {
  TempAssets tmp;
  tmp.Write(
      "prefabs/a.json",
      R"({"objects": [{"name": "A", "components": [{"type": "Mover", "fields": {"bulletTemplate": {"asset": "prefabs/b.json"}}}]}]})");
  tmp.Write(
      "prefabs/b.json",
      R"({"objects": [{"name": "B", "components": [{"type": "Mover", "fields": {"bulletTemplate": {"asset": "prefabs/a.json"}}}]}]})");
  AssetDatabase db(world, tmp.Root());
  GameObject& a = db.LoadTemplate("prefabs/a.json");
  GameObject& b = db.LoadTemplate("prefabs/b.json");
  // Both directions are checked by address: whichever file is read first, the other one's handle
  // must lead to that same template and not to a second one.
  EXPECT_EQ(a.GetComponent<Mover>()->bulletTemplate.Get(), &b);
  EXPECT_EQ(b.GetComponent<Mover>()->bulletTemplate.Get(), &a);
}

}  // namespace

namespace {

// "children" nested `depth` deep, the innermost object holding `inner`.
std::string NestedChildren(int depth, const std::string& inner) {
  // With depth 1 and inner {} the result is {"objects": [{"name": "n", "children": [{}]}]}. With
  // depth 0 the inner object is itself the root.
  std::string t = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) t += R"({"name": "n", "children": [)";
  t += inner;
  for (int i = 0; i < depth; ++i) t += "]}";
  return t + "]}";
}

// Deep hierarchies load without recursion; beyond the nesting cap they are refused with the
// file and the depth named, and nothing is left behind.
TEST_F(AssetDatabaseTest, DeepChildrenLoadOrAreRefusedByTheNestingCap) {
  TempAssets tmp;
  // The file opens 2 brackets for the root list, 2 for each of the 250 levels and 1 for the leaf,
  // 503 in all. The fields of bad.json lie 3 deeper, at 506, so both stay below the cap of 512.
  tmp.Write("prefabs/deep.json", NestedChildren(250, R"({"name": "leaf", "layer": 3})"));
  tmp.Write("prefabs/bad.json",
            NestedChildren(250, R"({"name": "leaf", "components": [{"type": "Mover", "fields": {"speed": "x"}}]})"));
  // 10000 levels open more than 20000 brackets, so this file must be refused for its nesting
  // before its content matters.
  tmp.Write("prefabs/toodeep.json", NestedChildren(10000, "{}"));
  AssetDatabase db(world, tmp.Root());
  GameObject* g = &db.LoadTemplate("prefabs/deep.json");
  int depth = 0;
  // Follows the first child down to an object without children. The count leaves out the root, so
  // it equals the depth given to NestedChildren.
  while (!g->transform().Children().empty()) {
    g = &g->transform().Children().front()->gameObject();
    ++depth;
  }
  EXPECT_EQ(depth, 250);
  EXPECT_EQ(g->Name(), "leaf");
  EXPECT_EQ(g->Layer(), 3);

  // The root is objects/0 and every level adds one step, which gives the full path of the leaf in
  // bad.json.
  std::string expectedPath = "objects/0";
  for (int i = 0; i < 250; ++i) expectedPath += "/children/0";
  // Taken after deep.json has loaded, so its 251 objects are part of the number that both failed
  // loads must leave unchanged.
  const std::size_t objects = world.ObjectCount();
  for (const char* file : {"prefabs/bad.json", "prefabs/toodeep.json"}) {
    try {
      db.LoadTemplate(file);
      ADD_FAILURE() << file;
    } catch (const AssetError& e) {
      // Exactly one problem is expected: an error at the leaf must not be reported again by the
      // 250 objects around it.
      ASSERT_EQ(e.Problems().size(), 1u) << e.what();
      const engine::AssetProblem& p = e.Problems()[0];
      EXPECT_EQ(p.file, file);
      if (std::string(file) == "prefabs/bad.json") {
        EXPECT_EQ(p.path, expectedPath + "/components/0/fields/speed");
      } else {
        EXPECT_NE(p.message.find("nesting deeper than 512 levels"), std::string::npos) << p.message;
      }
    }
  }
  EXPECT_EQ(world.ObjectCount(), objects);
}

// An object of 100 000 keys, each a problem, is reported in linear time, every key once.
TEST_F(AssetDatabaseTest, ManyProblemsInOneObjectAreReportedInLinearTime) {
  TempAssets tmp;
  // The object is left open here, so that the loop can add the keys k0 to k99999 before the
  // brackets are closed.
  std::string t = R"({"objects": [{"name": "wide")";
  for (int i = 0; i < 100000; ++i) t += ", \"k" + std::to_string(i) + "\": 0";
  tmp.Write("prefabs/wide.json", t + "}]}");
  AssetDatabase db(world, tmp.Root());
  try {
    db.LoadTemplate("prefabs/wide.json");
    FAIL() << "loaded";
  } catch (const AssetError& e) {
    // "name" is a valid key and adds no problem, so the count equals the number of added keys
    // exactly.
    ASSERT_EQ(e.Problems().size(), 100000u);
    // The last problem belongs to the last key, which shows that the report keeps file order.
    EXPECT_EQ(e.Problems().back().path, "objects/0/k99999");
  }
}

// A megabyte of a type name, referred to by many components: each message quotes only its
// head and length, and the spelling hint does not measure it against every known type.
TEST_F(AssetDatabaseTest, AHugeUnknownTypeNameIsQuotedByItsHead) {
  TempAssets tmp;
  // 1024 * 1024 is 1048576, the length that the messages must quote. Parentheses are needed, since
  // braces would make a string of two characters.
  const std::string name(1024 * 1024, 'G');
  std::string t = R"({"objects": [{"components": [)";
  // The comma goes before every component but the first, which keeps the array valid JSON.
  for (int i = 0; i < 50; ++i) t += std::string(i ? "," : "") + R"({"type": ")" + name + R"("})";
  tmp.Write("prefabs/huge.json", t + "]}]}");
  AssetDatabase db(world, tmp.Root());
  try {
    db.LoadTemplate("prefabs/huge.json");
    FAIL() << "loaded";
  } catch (const AssetError& e) {
    // The number of problems is left open, while each one that is reported has to meet the limits
    // below.
    ASSERT_FALSE(e.Problems().empty());
    for (const auto& p : e.Problems()) {
      // The limit is tiny beside the name of 1048576 bytes, so a message that quoted the whole
      // name would fail here.
      EXPECT_LT(p.message.size(), 200u);
      EXPECT_NE(p.message.find("unknown component type 'GGGG"), std::string::npos) << p.message;
      EXPECT_NE(p.message.find("(1048576 bytes)"), std::string::npos) << p.message;
    }
  }
}

}  // namespace
