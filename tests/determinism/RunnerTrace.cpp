// The seeded run whose trace must be the same on every machine the game ships to: the shipped
// runner template on a street, a ladder, a jumpsuit flight and a roof, then a swaying aim at a
// target and a shotgun volley. Every event (track changes, poses, the suit, shots, bullet
// hits) is written with its frame, and the runner's pose every ten frames, numbers at full
// float precision, so that two traces compare token by token.
//
//   runner_trace [--seed S] [--out FILE]            writes the trace (to standard output)
//   runner_trace --repeat [--seed S]                runs twice in this process; 0 if equal
//   runner_trace --compare A B [--tolerance T]      0 if A and B hold the same events and
//                                                  no number differs by more than T

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "tests/game/support/GameFixture.h"

namespace {

using testing_support::GameWorld;
using Rig = Track::CustomRig;

std::string Num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}
std::string Vec(glm::vec3 v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }

// Made before the world, so that it outlives every handler that writes to it.
class Trace {
 public:
  void Frame(GameWorld& w) {
    w.Frame();
    ++_frame;
  }
  int FrameNumber() const { return _frame; }
  void Add(const std::string& what) { _lines.push_back("frame " + std::to_string(_frame) + " " + what); }
  const std::vector<std::string>& Lines() const { return _lines; }

 private:
  int _frame = 0;
  std::vector<std::string> _lines;
};

std::vector<std::string> Run(std::uint64_t seed) {
  Trace trace;
  int shot = 0;
  GameWorld w;
  engine::Random::Seed(seed);
  engine::RegisterRenderComponents();
  auto& db = w.AddSystem<engine::AssetDatabase>(w);

  Level& level = w.MakeLevel();
  Track& street = w.MakeTrack("Street", {{0, 0, 0}, {4, 0, 10}, {0, 0, 20}}, Rig::None, 1, &level.transform());
  w.MakeTrack("Ladder", {{0, 0, 23}, {0, 8, 23}}, Rig::Ladder, 1, &level.transform());
  w.MakeTrack("Flight", {{0, 8, 26}, {3, 6, 41}, {-2, 5, 56}}, Rig::Jumpsuit, 1.2f, &level.transform());
  w.MakeTrack("Roof", {{-2, 5, 59}, {-2, 5, 90}}, Rig::None, 1, &level.transform());
  auto& ground = w.CreateObject("Ground");
  ground.transform().SetPosition({0, -0.5f, 50});
  ground.AddComponent<engine::BoxCollider>().SetSize({200, 1, 300});

  engine::GameObject& copy = w.Instantiate(db.LoadTemplate("prefabs/player.json"));
  Player& player = *copy.GetComponent<Player>();
  player.SetCollaborators(&w.bus, w.levelManager, w.tapButton());
  trace.Frame(w);
  db.LoadTemplate("prefabs/guns/shotgun.json").GetComponent<Gun>()->OnEquip(player);
  engine::Animator& animator = *player.GetAnimator();
  player.ResetOnLevelStart();
  copy.transform().SetPosition(street.StartPoint()->transform().Position());
  player.AttachToTrack(street);
  trace.Frame(w);
  player.StartLevel();

  // Events are what changed since the frame before.
  const char* poses[] = {Player::kRunning, Player::kLadder, Player::kJumpsuite, Player::kDead};
  std::vector<bool> pose(std::size(poses), false);
  Track* track = nullptr;
  bool suitOpen = false;
  const auto observe = [&] {
    if (player.CurrentTrack() != track) {
      track = player.CurrentTrack();
      trace.Add("track " + (track ? track->gameObject().Name() : std::string("none")));
    }
    for (std::size_t i = 0; i < pose.size(); ++i)
      if (animator.GetBool(poses[i]) != pose[i]) {
        pose[i] = !pose[i];
        trace.Add(std::string("pose ") + poses[i] + (pose[i] ? " on" : " off"));
      }
    if (player.GetJumpsuite() && player.GetJumpsuite()->Opened() != suitOpen) {
      suitOpen = !suitOpen;
      trace.Add(std::string("suit ") + (suitOpen ? "open" : "packed"));
    }
    if (trace.FrameNumber() % 10 == 0) {
      const glm::quat q = copy.transform().Rotation();
      trace.Add("at " + Vec(copy.transform().Position()) + " turn " + Num(q.w) + " " + Num(q.x) + " " + Num(q.y) + " " + Num(q.z));
    }
  };
  // Until the runner is some way along the roof (the tracks after it lead back to the start).
  for (int onRoof = 0; onRoof < 20 && trace.FrameNumber() < 600;) {
    trace.Frame(w);
    observe();
    if (track && track->gameObject().Name() == "Roof") ++onRoof;
  }

  // The aim: a target ahead of where the run ended, the sway from its random start angle.
  const glm::vec3 end = copy.transform().Position();
  auto& target = w.CreateObject("Target");
  target.transform().SetPosition(end + glm::vec3(0, 1.4f, 12));
  auto& wall = w.CreateObject("Wall");
  wall.transform().SetPosition(end + glm::vec3(0, 1.4f, 20));
  wall.AddComponent<engine::BoxCollider>().SetSize({80, 80, 1});
  GunSwinger& swinger = *player.GunSwinger();
  swinger.SetTarget(target.transform(), false);
  swinger.SetRandomAngle();
  trace.Add("aim start " + Num(swinger.RandomAngle()));
  swinger.StartSwinging();
  for (int i = 0; i < 45; ++i) {
    trace.Frame(w);
    if (i % 5 == 0) trace.Add("aim " + Num(swinger.CurrentAngleOffset()));
  }
  swinger.StopSwinging();

  player.Gun()->Shooted.Subscribe([&](Bullet& b) {
    const int n = shot++;
    trace.Add("bullet " + std::to_string(n) + " from " + Vec(b.transform().Position()) + " heading " +
              Vec(b.transform().Forward()));
    b.Collided.Subscribe([&trace, n](Bullet& bullet, const engine::Collision& c) {
      trace.Add("bullet " + std::to_string(n) + " hits " + (c.gameObject ? c.gameObject->Name() : std::string("?")) + " at " +
                Vec(bullet.transform().Position()));
    });
  });
  player.Gun()->Shoot();
  for (int i = 0; i < 60; ++i) trace.Frame(w);
  trace.Add("end");
  return trace.Lines();
}

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

bool AsNumber(const std::string& t, double& v) {
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return end && *end == '\0' && end != t.c_str();
}

// Same events in the same order; numbers may differ by up to `tolerance`. Prints what differs.
bool Compare(const std::vector<std::string>& a, const std::vector<std::string>& b, double tolerance) {
  std::size_t identical = 0, numeric = 0;
  double largest = 0;
  std::string where;
  bool same = true;  // events so far
  for (std::size_t i = 0; i < std::min(a.size(), b.size()) && same; ++i) {
    if (a[i] == b[i]) {
      ++identical;
      continue;
    }
    const auto ta = Split(a[i]), tb = Split(b[i]);
    if (ta.size() != tb.size()) same = false;
    for (std::size_t k = 0; k < ta.size() && same; ++k) {
      double x = 0, y = 0;
      if (ta[k] == tb[k]) continue;
      // Frame numbers and bullet numbers are part of the event, not measurements.
      const bool counted = k > 0 && (ta[k - 1] == "frame" || ta[k - 1] == "bullet");
      if (counted || !AsNumber(ta[k], x) || !AsNumber(tb[k], y)) {
        same = false;
        break;
      }
      if (std::abs(x - y) > largest) largest = std::abs(x - y), where = a[i] + "  |  " + b[i];
    }
    if (same)
      ++numeric;
    else
      std::printf("events differ at line %zu:\n  %s\n  %s\n", i + 1, a[i].c_str(), b[i].c_str());
  }
  if (same && a.size() != b.size()) std::printf("the traces have %zu and %zu lines\n", a.size(), b.size());
  same = same && a.size() == b.size();
  std::printf("trace of %zu lines: %zu identical, %zu with numbers apart, largest difference %g", a.size(), identical, numeric,
              largest);
  std::printf(same && largest <= tolerance ? " (within %g)\n" : " (tolerance %g)\n", tolerance);
  if (!where.empty()) std::printf("  largest at: %s\n", where.c_str());
  return same && largest <= tolerance;
}

bool ReadLines(const std::string& path, std::vector<std::string>& out) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "runner_trace: cannot read %s\n", path.c_str());
    return false;
  }
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: runner_trace [--seed S] [--out FILE] | --repeat [--seed S] | --compare A B [--tolerance T]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::uint64_t seed = 7;
  double tolerance = 0;
  std::string out, compareA, compareB;
  bool repeat = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool more = i + 1 < args.size();
    if (args[i] == "--seed" && more)
      seed = std::strtoull(args[++i].c_str(), nullptr, 10);
    else if (args[i] == "--out" && more)
      out = args[++i];
    else if (args[i] == "--tolerance" && more)
      tolerance = std::strtod(args[++i].c_str(), nullptr);
    else if (args[i] == "--repeat")
      repeat = true;
    else if (args[i] == "--compare" && i + 2 < args.size())
      compareA = args[++i], compareB = args[++i];
    else
      return Usage();
  }
  if (!compareA.empty()) {
    std::vector<std::string> a, b;
    if (!ReadLines(compareA, a) || !ReadLines(compareB, b)) return 2;
    return Compare(a, b, tolerance) ? 0 : 1;
  }
  setenv("SWAYSHOT_ASSETS", SWAYSHOT_SOURCE_DIR "/assets", 0);  // unless already set
  const auto lines = Run(seed);
  if (repeat) return Compare(lines, Run(seed), 0) ? 0 : 1;
  std::ofstream file;
  if (!out.empty()) {
    file.open(out);
    if (!file) {
      std::fprintf(stderr, "runner_trace: cannot write %s\n", out.c_str());
      return 2;
    }
  }
  std::ostream& os = out.empty() ? std::cout : file;
  for (const auto& l : lines) os << l << '\n';
  return os.good() ? 0 : 2;
}
