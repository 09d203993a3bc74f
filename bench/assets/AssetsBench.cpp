// Loading and copying a level-sized template: 500 objects with 1,500 components, with
// references between them and to a shared configuration asset. Prints the median of many runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <random>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonFormat.h"
#include "engine/assets/Validation.h"

namespace {

// Times asset work on files it writes itself into a temporary folder. main registers four small
// types, builds a level in code and saves it as a template, then times bare parsing, template
// loading and copying on that one file. After that it runs the validator over very wide and very
// deep files, removes the folder and prints two result lines. The types are registered first
// because the files refer to them by name.
struct BenchConfig {
  float speed = 15;
  float range = 40;
  static void Describe(engine::TypeBuilder<BenchConfig>& t) {
    t.Field("speed", &BenchConfig::speed).Field("range", &BenchConfig::range);
  }
};

class BenchMotion : public engine::Component {
 public:
  float speed = 1, acceleration = 2;
  glm::vec3 direction{0, 0, 1};
  std::int32_t lane = 0;
  static void Describe(engine::TypeBuilder<BenchMotion>& t) {
    t.Field("speed", &BenchMotion::speed)
        .Field("acceleration", &BenchMotion::acceleration)
        .Field("direction", &BenchMotion::direction)
        .Field("lane", &BenchMotion::lane);
  }
};

// Covers three shapes of reference: to an object, to a component and a list of objects.
class BenchLink : public engine::Component {
 public:
  engine::Handle<engine::GameObject> next;
  engine::Handle<BenchMotion> motion;
  std::vector<engine::Handle<engine::GameObject>> points;
  static void Describe(engine::TypeBuilder<BenchLink>& t) {
    t.Field("next", &BenchLink::next).Field("motion", &BenchLink::motion).Field("points", &BenchLink::points);
  }
};

class BenchTuned : public engine::Component {
 public:
  std::shared_ptr<BenchConfig> config;
  std::string label = "zone";
  bool once = true;
  glm::quat facing{1, 0, 0, 0};
  static void Describe(engine::TypeBuilder<BenchTuned>& t) {
    // The stored name has an underscore that the member lacks; files use the stored one.
    t.Field("_config", &BenchTuned::config)
        .Field("label", &BenchTuned::label)
        .Field("once", &BenchTuned::once)
        .Field("facing", &BenchTuned::facing);
  }
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy, so the caller's order is kept. The list must not be empty. For an even count
// it takes the upper middle value: 30 samples give index 15.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  auto& reg = engine::TypeRegistry::Instance();
  reg.Register<BenchConfig>("BenchConfig");
  reg.Register<BenchMotion>("BenchMotion");
  reg.Register<BenchLink>("BenchLink");
  reg.Register<BenchTuned>("BenchTuned");

  std::random_device rd;
  const auto root = std::filesystem::temp_directory_path() / ("swayshot-bench-assets-" + std::to_string(rd()));
  std::filesystem::create_directories(root / "configs");
  std::filesystem::create_directories(root / "prefabs");
  engine::WriteJsonFile(root / "configs/bench.json", engine::Value::Map{{"type", "BenchConfig"}, {"fields", engine::Value::Map{}}});

  constexpr int kObjects = 500;
  std::size_t fileBytes = 0;
  {
    // Build the level in code once and write it as a template file.
    engine::World world;
    engine::AssetDatabase db(world, root);
    auto config = db.LoadConfig<BenchConfig>("configs/bench.json");
    std::vector<engine::GameObject*> objects;
    objects.push_back(&world.CreateObject("Level"));
    // The fixed seed draws the same links on every run, so results stay comparable.
    std::mt19937 rng(7);
    for (int i = 1; i < kObjects; ++i) {
      // Groups of 25 under the root, each with its own objects and a few nested ones.
      engine::GameObject* parent = objects[0];
      // Objects 1, 26, 51 and so on head the groups and stay under the root. The others go under
      // their head: for 28, (28 - 1) % 25 is 2, so the parent is 26. Parents always have a lower
      // index and so already exist.
      if (i % 25 != 1) parent = objects[static_cast<std::size_t>(i - (i - 1) % 25)];
      // Every fifth object hangs one level deeper, under its predecessor: 30 goes under 29, which
      // is under 26. A group head is never a multiple of 5, so this leaves the heads alone.
      if (i % 5 == 0) parent = objects[static_cast<std::size_t>(i - 1)];
      auto& g = world.CreateObject("Object " + std::to_string(i), &parent->transform());
      g.transform().SetLocalPosition({float(i % 7), float(i % 3), float(i)});
      g.transform().SetLocalEulerAngles({0, float(i % 360), 0});
      objects.push_back(&g);
    }
    // A second pass, because links may point at objects created later. The next links form a ring:
    // object 499 points back to the root.
    for (std::size_t i = 0; i < objects.size(); ++i) {
      auto& m = objects[i]->AddComponent<BenchMotion>();
      m.speed = float(i) * 0.5f;
      m.lane = int(i % 3);
      auto& l = objects[i]->AddComponent<BenchLink>();
      l.next = objects[(i + 1) % objects.size()];
      l.motion = &m;
      for (int k = 0; k < 3; ++k) l.points.push_back(objects[rng() % objects.size()]);
      auto& t = objects[i]->AddComponent<BenchTuned>();
      t.config = config;
      t.label = "zone " + std::to_string(i);
    }
    // Every other object descends from the root, so the root alone is passed.
    const engine::Value file = db.WriteHierarchy({objects[0]});
    engine::WriteJsonFile(root / "prefabs/level.json", file);
    fileBytes = std::filesystem::file_size(root / "prefabs/level.json");
  }

  // Reference: reading and parsing the same file alone.
  std::vector<double> parses;
  for (int run = 0; run < 30; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    const engine::Value v = engine::ReadJsonFile(root / "prefabs/level.json");
    // The clock is read while the parsed value is still alive, so freeing it is not counted.
    parses.push_back(Ms(std::chrono::steady_clock::now() - t0));
  }

  std::vector<double> loads, copies;
  std::size_t components = 0;
  for (int run = 0; run < 30; ++run) {
    // Each run gets a new world and database, so no load can profit from what an earlier run's
    // database holds. Their construction is outside the timed span.
    engine::World world;
    engine::AssetDatabase db(world, root);
    const auto t0 = std::chrono::steady_clock::now();
    engine::GameObject& level = db.LoadTemplate("prefabs/level.json");
    loads.push_back(Ms(std::chrono::steady_clock::now() - t0));
    // Counted in the first run only, after its load time is taken, since every run loads the same
    // file.
    if (run == 0) {
      level.ForEachInHierarchy([&](engine::GameObject& g) { components += g.Components().size(); });
    }
    for (int c = 0; c < 5; ++c) {
      const auto t1 = std::chrono::steady_clock::now();
      engine::GameObject& copy = world.Instantiate(level);
      copies.push_back(Ms(std::chrono::steady_clock::now() - t1));
      // Destroying each copy before the next keeps the world from growing between samples; this is
      // not timed. 30 runs of 5 copies give 150 samples.
      world.DestroyImmediate(copy);
    }
  }
  // Hostile files: each must be checked (or refused) in time linear in its size.
  const auto write = [&](const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << text;
  };
  // Returns the median of five validations; problems is left with the last run's count.
  const auto timeValidate = [&](const std::string& rel, std::size_t& problems) {
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
      const auto t0 = std::chrono::steady_clock::now();
      problems = engine::ValidateAssets(root, {rel}).problems.size();
      ms.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
    return Median(ms);
  };
  std::string keys = R"({"objects": [{"name": "wide")";
  // Adds members k0 to k99999 beside the name, all in a single object.
  for (int i = 0; i < 100000; ++i) keys += ", \"k" + std::to_string(i) + "\": 0";
  write("hostile/keys.json", keys + "}]}");
  std::string deep = R"({"objects": [)", close;
  // Each turn opens an object and its children list and collects the matching closers, so the file
  // stays balanced around one empty innermost object.
  for (int i = 0; i < 250; ++i) {
    deep += R"({"name": "n", "children": [)";
    close += "]}";
  }
  write("hostile/deep.json", deep + "{}" + close + "]}");
  std::string tooDeep = R"({"objects": [)", tooDeepClose;
  // The same balanced shape with 10,000 levels, so depth is what sets it apart from the file
  // above.
  for (int i = 0; i < 10000; ++i) {
    tooDeep += R"({"name": "n", "children": [)";
    tooDeepClose += "]}";
  }
  write("hostile/toodeep.json", tooDeep + "{}" + tooDeepClose + "]}");
  // 600,000 bytes of nothing but nested arrays, with no top-level object.
  write("hostile/brackets.json", std::string(300000, '[') + std::string(300000, ']'));
  std::size_t keyProblems = 0, deepProblems = 0, tooDeepProblems = 0, bracketProblems = 0;
  const double keysMs = timeValidate("hostile/keys.json", keyProblems);
  const double deepMs = timeValidate("hostile/deep.json", deepProblems);
  const double tooDeepMs = timeValidate("hostile/toodeep.json", tooDeepProblems);
  const double bracketsMs = timeValidate("hostile/brackets.json", bracketProblems);

  std::error_code ec;
  // With an error code given, a failed removal is not thrown, so the results are still printed.
  std::filesystem::remove_all(root, ec);

  // The refused figure adds up the problems reported for the two deepest files; it is not a count
  // of files.
  std::printf(
      "BENCH assets-hostile keys_100k_validate_ms=%.1f keys_problems=%zu children_250_deep_validate_ms=%.2f "
      "children_250_deep_problems=%zu children_10000_deep_refuse_ms=%.2f brackets_600kb_refuse_ms=%.2f refused=%zu\n",
      keysMs, keyProblems, deepMs, deepProblems, tooDeepMs, bracketsMs, tooDeepProblems + bracketProblems);
  std::printf("BENCH assets-level load_ms=%.3f copy_ms=%.3f parse_only_ms=%.3f objects=%d components=%zu file_kb=%.0f\n",
              Median(loads), Median(copies), Median(parses), kObjects, components, double(fileBytes) / 1024.0);
  return 0;
}
