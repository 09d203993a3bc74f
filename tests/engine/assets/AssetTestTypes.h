/*
 * The types cover the kinds of field an asset can hold: numbers, text, vectors, a rotation, an
 * enumeration, a nested struct, lists, handles and shared configuration. Each type lists its
 * fields in Describe, which ties a JSON key to a member, while the member initialisers supply the
 * values for keys that a file leaves out. Tests call RegisterTestTypes before loading and write
 * their files through TempAssets.
 */
#pragma once
// Components and configuration assets that the asset tests load, and a scratch assets folder.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace asset_test {

// A file may hold only these two numbers for a mode; the bad-data tests expect 2 to be refused.
enum class Mode : std::int32_t { Walk = 0, Run = 1 };

struct TestConfig {
  float speed = 15;
  std::int32_t count = 3;
  std::string label = "default";
  glm::vec3 offset{0, 1, 0};
  bool flag = true;
  // Writing struct here also declares OtherConfig, which is defined further down. A shared_ptr
  // member may name a type that is still incomplete.
  std::shared_ptr<struct OtherConfig> other;
  static void Describe(engine::TypeBuilder<TestConfig>& t) {
    t.Field("speed", &TestConfig::speed)
        .Field("count", &TestConfig::count)
        .Field("label", &TestConfig::label)
        .Field("offset", &TestConfig::offset)
        .Field("flag", &TestConfig::flag)
        .Field("other", &TestConfig::other);
  }
};

struct OtherConfig {
  float value = 0.25f;
  std::vector<engine::Handle<engine::GameObject>> templates;
  static void Describe(engine::TypeBuilder<OtherConfig>& t) {
    t.Field("value", &OtherConfig::value).Field("templates", &OtherConfig::templates);
  }
};

struct Stats {
  float hp = 10;
  std::vector<std::int32_t> levels;
  static void Describe(engine::TypeBuilder<Stats>& t) { t.Field("hp", &Stats::hp).Field("levels", &Stats::levels); }
};

class Mover : public engine::Component {
 public:
  float speed = 2;
  glm::vec3 direction{0, 0, 1};
  engine::Handle<engine::GameObject> bulletTemplate;
  static void Describe(engine::TypeBuilder<Mover>& t) {
    t.Field("speed", &Mover::speed).Field("direction", &Mover::direction).Field("bulletTemplate", &Mover::bulletTemplate);
  }
};

class Holder : public engine::Component {
 public:
  engine::Handle<engine::GameObject> target;
  engine::Handle<Holder> peer;
  engine::Handle<Mover> mover;
  // The JSON key is _config, not the member's name, and error paths use the key.
  std::shared_ptr<TestConfig> config;
  Stats stats;
  // glm takes w first, so this is the identity rotation.
  glm::quat turn{1, 0, 0, 0};
  Mode mode = Mode::Walk;
  std::vector<engine::Handle<engine::GameObject>> points;
  static void Describe(engine::TypeBuilder<Holder>& t) {
    t.Field("target", &Holder::target)
        .Field("peer", &Holder::peer)
        .Field("mover", &Holder::mover)
        .Field("_config", &Holder::config)
        .Field("stats", &Holder::stats)
        .Field("turn", &Holder::turn)
        .Field("mode", &Holder::mode)
        .Field("points", &Holder::points);
  }
};

// A list of templates read only when one is asked for (as the level list is).
class Shelf : public engine::Component {
 public:
  // An item may name another file, read on first use, or an id in the same file, resolved at once.
  std::vector<engine::DeferredRef<Holder>> items;
  static void Describe(engine::TypeBuilder<Shelf>& t) { t.Field("items", &Shelf::items); }
};

// Records when it is injected and created, to check the order of a scene's start.
class Probe : public engine::Component {
 public:
  std::string tag;
  static std::vector<std::string>& Log();
  static void Describe(engine::TypeBuilder<Probe>& t) { t.Field("tag", &Probe::tag); }

 protected:
  // A probe tagged x logs "create x". An empty log thus shows that no probe was created or
  // destroyed.
  void OnCreate() override { Log().push_back("create " + tag); }
  void OnDestroy() override { Log().push_back("destroy " + tag); }
};

void RegisterTestTypes();

// A scratch assets folder, removed afterwards.
class TempAssets {
 public:
  TempAssets();
  ~TempAssets();
  const std::filesystem::path& Root() const { return _root; }
  void Write(const std::string& path, const std::string& text) const;

 private:
  // Set once by the constructor; the destructor deletes everything below it.
  std::filesystem::path _root;
};

std::filesystem::path FixturesRoot();

}  // namespace asset_test
