/*
 * Turns the text of a level description into the JSON of a level file, and pairs description files
 * with their output paths. BuildLevel checks each line's encoding, splits it into words and passes
 * it as a Line to one Builder, which picks a handler by command. Handlers read their options,
 * refuse leftovers with Done, and append objects to a shared list that Finish writes out once,
 * after checks that span lines. Order counts: the level line comes first, a palette affects the
 * lines below it, and enemies must be declared before a line names them. A mistake throws
 * DescriptionError, so no partial level is returned.
 */
#include "tools/levels/LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace tools::levels {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Computed values are kept to a thousandth, so the files read as written and never drift by
// a last digit between compilers.
Json Num(double v) {
  // 0.12345 becomes 0.123, and 2.0004 becomes 2, which the next line then writes as a whole
  // number.
  const double r = std::round(v * 1000.0) / 1000.0;
  // Whole values are written without a decimal part, and a tiny negative such as -0.0004, which
  // rounds to -0.0, comes out as plain 0. The bound keeps the cast well inside the integer's
  // range.
  if (r == std::floor(r) && std::abs(r) < 1e9) return Json(static_cast<std::int64_t>(r));
  return Json(r);
}
Json Arr(Vec3 v) { return Json::array({Num(v.x), Num(v.y), Num(v.z)}); }
Json Ref(std::int64_t id) { return Json{{"ref", id}}; }
// Names an object by id and one of its components by type. It is used for objects made from
// templates, whose components get no id of their own in the level; components written out in full
// have an id and use the form above.
Json Ref(std::int64_t id, const char* component) { return Json{{"ref", id}, {"component", component}}; }

// Every number a description gives (a coordinate, a size, a speed) lies in this range, checked
// as it is read: nothing beyond it is ever expanded into objects, or written where a level
// reader would refuse it.
constexpr double kMaxNumber = 5000;
// The wording of kMaxNumber for error messages; the two must change together.
constexpr const char* kNumberRange = "a number from -5000 to 5000";
// The size of one building, and how many objects one level may hold: what a description can
// make stays bounded however its numbers are chosen.
constexpr double kMaxBuildingSize = 200;
// Compared in Mesh with the number of top-level children, since the drawing commands can make many
// objects from one line.
constexpr std::size_t kMaxObjects = 100000;

// One line of a description: its command, its words and its key=value options. Every read
// names the line and the field, so a mistake points at itself.
class Line {
 public:
  // Needs at least one word, as the first is taken for the command. BuildLevel skips lines without
  // words before it gets here.
  Line(std::string file, int number, std::vector<std::string> words) : _file(std::move(file)), _number(number) {
    _command = words.front();
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      const auto eq = w.find('=');
      // A word that starts with a quote is a plain value even when it holds an equals sign, so
      // "a=b" in quotes is text. In title="The Baron" the quote comes after the sign, so it is the
      // option title with the value The Baron.
      if (eq == std::string::npos || w.front() == '"') {
        _words.push_back(Unquote(w));
      } else {
        const std::string key = w.substr(0, eq);
        // Without this a repeated option would silently replace the first one.
        if (_options.count(key)) Fail(key, "given once", "a second " + key + "=");
        _options[key] = Unquote(w.substr(eq + 1));
      }
    }
  }

  const std::string& Command() const { return _command; }
  // Handlers call this as soon as they know the name, so that later failures on the line mention
  // it.
  void Name(const std::string& what) { _what = what; }

  [[noreturn]] void Fail(const std::string& field, const std::string& expected, const std::string& got) const {
    std::string where = _file + ":" + std::to_string(_number) + ": " + _command;
    if (!_what.empty()) where += " '" + _what + "'";
    throw DescriptionError(where + ": " + field + ": expected " + expected + ", got " + got);
  }

  std::size_t WordCount() const { return _words.size(); }
  const std::string& Word(std::size_t i, const std::string& field) const {
    if (i >= _words.size()) Fail(field, "a value in place " + std::to_string(i + 1), "nothing");
    return _words[i];
  }
  double WordNumber(std::size_t i, const std::string& field) const { return Number(Word(i, field), field); }
  Vec3 WordPosition(std::size_t i, const std::string& field) const { return Position(Word(i, field), field); }

  // Does not mark the option as read. A handler that tests an option must also read it, or Done
  // will refuse it.
  bool Has(const std::string& key) const { return _options.count(key) != 0; }
  std::string Text(const std::string& key, const std::string& fallback) {
    // Marks the key as known to the command even when the line does not give it and the fallback
    // is used.
    _used.insert(key);
    const auto it = _options.find(key);
    return it == _options.end() ? fallback : it->second;
  }
  std::string Text(const std::string& key) {
    // The form without a fallback is for required options: a missing one fails, while one given as
    // key= with nothing after it passes as empty text.
    if (!Has(key)) Fail(key, "a value (" + key + "=...)", "nothing");
    return Text(key, "");
  }
  double Number(const std::string& key, double fallback) {
    _used.insert(key);
    return Has(key) ? Number(_options.at(key), key) : fallback;
  }
  Vec3 Position(const std::string& key) {
    _used.insert(key);
    if (!Has(key)) Fail(key, "a position x,y,z (" + key + "=x,y,z)", "nothing");
    return Position(_options.at(key), key);
  }
  std::vector<Vec3> Positions(const std::string& key) {
    std::vector<Vec3> out;
    std::stringstream all(Text(key));
    // An empty option gives an empty list and a semicolon at the very end is ignored, but an empty
    // piece between two semicolons fails as a position.
    for (std::string p; std::getline(all, p, ';');) out.push_back(Position(p, key));
    return out;
  }
  bool Flag(const std::string& key) {
    _used.insert(key);
    if (!Has(key)) return false;
    const std::string& v = _options.at(key);
    if (v != "yes" && v != "no") Fail(key, "yes or no", "'" + v + "'");
    return v == "yes";
  }
  // Refuses words past `count` and options nothing read.
  void Done(std::size_t count) const {
    // Call this after the last option has been read: whatever is not in _used by then counts as
    // unknown. This is how a misspelt option is caught instead of being ignored.
    if (_words.size() > count) Fail(_words[count], "at most " + std::to_string(count) + " plain values", "'" + _words[count] + "'");
    for (const auto& [key, value] : _options)
      if (!_used.count(key)) Fail(key, "one of the options this command takes", "'" + key + "=" + value + "'");
  }

  double Number(const std::string& text, const std::string& field) const {
    double v = 0;
    if (!Parse(text, v)) Fail(field, "a number", "'" + text + "'");
    // Applied as the value is read, so handlers can do arithmetic on it without checking for huge
    // or infinite input.
    if (std::abs(v) > kMaxNumber) Fail(field, kNumberRange, "'" + text + "'");
    return v;
  }
  Vec3 Position(const std::string& text, const std::string& field) const {
    std::vector<double> parts;
    std::stringstream s(text);
    for (std::string p; std::getline(s, p, ',');) {
      double v = 0;
      if (!Parse(p, v)) Fail(field, "a position x,y,z", "'" + text + "'");
      if (std::abs(v) > kMaxNumber) Fail(field, std::string("a position x,y,z of ") + kNumberRange, "'" + text + "'");
      parts.push_back(v);
    }
    // getline yields no empty last part, so "1,2,3," would pass as three numbers without the test
    // for a trailing comma. The count is tested first because back() must not be called on empty
    // text, which has no parts.
    if (parts.size() != 3 || text.back() == ',') Fail(field, "a position x,y,z", "'" + text + "'");
    return {parts[0], parts[1], parts[2]};
  }

 private:
  // The whole text as one finite number.
  static bool Parse(const std::string& text, double& v) {
    std::size_t used = 0;
    try {
      // stod throws on text that is no number or is out of a double's range, and both count as a
      // failed parse.
      v = std::stod(text, &used);
    } catch (const std::exception&) {
      return false;
    }
    // stod stops at the first character it cannot use, so "12abc" reads as 12 with two characters
    // used, and the length test refuses it. It also accepts "nan" and "inf", which isfinite turns
    // away.
    return used == text.size() && !text.empty() && std::isfinite(v);
  }

  static std::string Unquote(const std::string& w) {
    // Strips one pair of quotes when they enclose the whole text; a lone quote character is left
    // as it is because of the length test.
    return w.size() >= 2 && w.front() == '"' && w.back() == '"' ? w.substr(1, w.size() - 2) : w;
  }

  std::string _file;
  int _number;
  std::string _command, _what;
  std::vector<std::string> _words;
  std::map<std::string, std::string> _options;
  // The options asked for so far, whether given or not. Readers add to it and Done compares the
  // line's options with it.
  std::set<std::string> _used;
};

// Splits a line into words; "quoted text" stays one word, # starts a comment.
std::vector<std::string> Words(const std::string& line, const std::string& file, int number) {
  // Splits on anything isspace accepts, so the carriage return of a Windows line ending disappears
  // with the other blanks.
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      // The quotes stay in the word, because Line needs them to tell a quoted plain value from an
      // option. It strips them itself.
      cur += c;
      any = true;
    } else if (!quoted && c == '#') {
      // A # outside quotes ends the line even in the middle of a word: crate#2 is read as crate.
      break;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  // Checked after the loop, where an open quote would otherwise have swallowed the rest of the
  // line, any comment included.
  if (quoted) throw DescriptionError(file + ":" + std::to_string(number) + ": expected a closing \" on the line");
  if (any) out.push_back(cur);
  return out;
}

// Where the text stops being UTF-8 (an invalid, overlong, surrogate or cut-off sequence, or a
// NUL); npos when it is all UTF-8.
std::size_t FirstBadUtf8(const std::string& text) {
  // Bytes are compared as unsigned, since a plain char may be negative from 0x80 up. The result is
  // the offset where the bad sequence starts, not that of the byte inside it that breaks the rule.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned c = s[i];
    if (c == 0) return i;
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start an overlong form of an ASCII
    // character.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      // After 0xE0 a second byte below 0xA0 would be an overlong form of something shorter; after
      // 0xED one above 0x9F would be a surrogate.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
      // pass U+10FFFF, the last code point.
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    // Must come before the loop below, which reads len - 1 bytes past i.
    if (i + len > n) return i;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned b = s[i + k];
      // The narrowed range holds for the second byte alone; later ones may be anything from 0x80
      // to 0xBF.
      if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return i;
    }
    i += len;
  }
  return std::string::npos;
}

// The keys double as the track commands in Read, and the numbers are written to the level as
// _customRig. ReadTrack also tests for 1 and 2 directly, so renumbering means changing it too.
const std::map<std::string, std::int32_t> kRigs = {{"run", 0}, {"ladder", 1}, {"rope", 2}, {"flight", 3}};
const std::map<std::string, std::string> kEnemyGuns = {{"pistol", "prefabs/guns/enemy_pistol.json"},
                                                       {"rifle", "prefabs/guns/enemy_rifle.json"},
                                                       {"shotgun", "prefabs/guns/enemy_shotgun.json"}};
// Enemy templates that differ by their look alone.
const std::map<std::string, std::string> kEnemyLooks = {
    {"gunman", "prefabs/enemy.json"}, {"thug", "prefabs/enemy_thug.json"}, {"guard", "prefabs/enemy_guard.json"}};
// Boss templates that differ by their look alone: the Baron's slim figure in purple and a top
// hat is the template's own.
const std::map<std::string, std::string> kBossLooks = {{"baron", "prefabs/boss.json"}, {"warden", "prefabs/boss_warden.json"}};
constexpr double kRopeHeight = 2.25;  // where the runner's hands hold a rope above its path

// Collects one level. Pass it the lines in order through Read and call Finish once: Finish may
// append to the children, so a second call could write the tutorial locker twice.
class Builder {
 public:
  Builder(std::string file, fs::path assets) : _file(std::move(file)), _assets(std::move(assets)) {}

  void Read(Line& l) {
    const std::string& c = l.Command();
    if (c == "level") return ReadLevel(l);
    // An empty name stands for "no level line yet". Later handlers depend on this order, for
    // example ReadFinish, which looks at the win condition.
    if (_name.empty()) l.Fail("command", "the level line first (level NAME win=zone|enemies)", "'" + c + "'");
    if (c == "palette") return ReadPalette(l);
    if (kRigs.count(c)) return ReadTrack(l);
    if (c == "enemy") return ReadEnemy(l);
    if (c == "boss") return ReadBoss(l);
    if (c == "vertical") return ReadVertical(l);
    if (c == "following") return ReadFollowing(l);
    if (c == "finish") return ReadFinish(l);
    if (c == "box") return ReadBox(l);
    if (c == "house") return ReadHouse(l);
    if (c == "row") return ReadRow(l);
    if (c == "street") return ReadStreet(l);
    if (c == "lamps") return ReadLamps(l);
    if (c == "container") return ReadContainer(l);
    if (c == "crate") return ReadCrate(l);
    if (c == "sky") return ReadSky(l);
    l.Fail("command",
           "one of level, palette, run, ladder, rope, flight, enemy, boss, vertical, following, finish, box, house, row, street, "
           "lamps, container, crate, sky",
           "'" + c + "'");
  }

  std::string Finish(int lines) {
    // Problems that belong to no single line are reported at the last line of the description.
    const std::string where = _file + ":" + std::to_string(lines);
    if (_name.empty()) throw DescriptionError(where + ": expected a level line (level NAME win=zone|enemies), got none");
    // Ids are handed out from 100, so 0 can stand for "no track".
    if (_firstTrack == 0) throw DescriptionError(where + ": expected at least one track (run, ladder, rope or flight), got none");
    if (_winCon == 0 && !_hasFinish) throw DescriptionError(where + ": win=zone: expected a finish line, got none");
    // The tutorial locker takes a first and a second zone, so one rigged duel or three cannot be
    // expressed; none means no locker. The zones keep the order in which their enemies were
    // declared.
    if (_rigged.size() == 1 || _rigged.size() > 2)
      throw DescriptionError(where + ": rigged=yes: expected two rigged duels (or none), got " + std::to_string(_rigged.size()));
    if (_rigged.size() == 2)
      _children.push_back({{"name", "Tutorial locker"},
                           {"components", Json::array({{{"type", "TutorialLocker"},
                                                        {"fields",
                                                         {{"_firstRiggedZone", Ref(_rigged[0], "ShootingZone")},
                                                          {"_secondRiggedZone", Ref(_rigged[1], "ShootingZone")}}}}})}});
    // Ids 1 and 2 are fixed for the level object and its Level component. They cannot clash with
    // the others, which start at 100.
    Json root{
        {"id", 1},
        {"name", _name},
        {"components",
         Json::array({{{"type", "Level"}, {"id", 2}, {"fields", {{"_firstTrack", Ref(_firstTrack)}, {"_winCon", _winCon}}}}})}};
    // One object to a line: a level reads, and diffs, object by object.
    std::string out = "{\n  \"objects\": [\n    " + root.dump();
    // dump() ends with the root's closing brace. Dropping it lets the children be appended as one
    // more field, and the text added at the end closes the object again.
    out.pop_back();  // the closing brace comes after the children
    out += ", \"children\": [\n";
    // JSON allows no comma after the last element. The list is not empty here, since the track
    // required above is itself a child.
    for (std::size_t i = 0; i < _children.size(); ++i)
      out += "        " + _children[i].dump() + (i + 1 < _children.size() ? ",\n" : "\n");
    out += "    ]}\n  ]\n}\n";
    return out;
  }

 private:
  std::int64_t NextId() { return _nextId++; }

  std::string Material(Line& l, const std::string& nameOrRole) {
    // A palette role wins over a material file of the same name. With wall=brick the name wall
    // gives configs/materials/brick.json; without it, wall.json must exist. The lookup happens as
    // the line is read, so a palette line further down does not change objects already made.
    const auto it = _palette.find(nameOrRole);
    const std::string name = it != _palette.end() ? it->second : nameOrRole;
    std::string asset = "configs/materials/" + name + ".json";
    if (!fs::exists(_assets / asset))
      l.Fail("material", "a material of assets/configs/materials or a palette role", "'" + name + "'");
    return asset;
  }

  Json Mesh(Line& l, const std::string& name, Vec3 at, Vec3 scale, const std::string& material, std::int32_t primitive = 1,
            Vec3 rotation = {}) {
    // Refuses the line that would go past the limit while its objects are being made, so a long
    // row or lamp line stops early and does not fill memory.
    if (_children.size() >= kMaxObjects)
      l.Fail("objects", "a level of at most " + std::to_string(kMaxObjects) + " objects", "more from this line");
    // Builds the object without adding it, so a caller can also nest it, as ReadFinish does with
    // its line.
    Json o{{"name", name}, {"position", Arr(at)}};
    // The field is left out when there is no turn, which keeps ordinary boxes short in the file.
    if (rotation.x != 0 || rotation.y != 0 || rotation.z != 0) o["rotation"] = Arr(rotation);
    o["scale"] = Arr(scale);
    o["components"] = Json::array(
        {{{"type", "MeshRenderer"}, {"fields", {{"primitive", primitive}, {"material", {{"asset", Material(l, material)}}}}}}});
    return o;
  }
  void Add(Json o) { _children.push_back(std::move(o)); }

  void ReadLevel(Line& l) {
    if (!_name.empty()) l.Fail("level", "one level line", "a second one");
    _name = l.Word(0, "name");
    l.Name(_name);
    const std::string win = l.Text("win");
    if (win != "zone" && win != "enemies") l.Fail("win", "zone or enemies", "'" + win + "'");
    // The numbers are written as they are to the Level component: 0 is won by reaching the zone, 1
    // by defeating the enemies. Finish and ReadFinish test for 0.
    _winCon = win == "zone" ? 0 : 1;
    l.Done(1);
  }

  // Roles of the scenery (wall, roof, ...) named once per level, so a level keeps its few colours.
  void ReadPalette(Line& l) {
    // A role missing from this list is never read, so Done refuses it as an unknown option. A new
    // role has to be added here first.
    for (const std::string role : {"wall", "roof", "ground", "road", "pavement", "window", "door", "ladder", "rope", "rope_post",
                                   "lamp", "lamp_light", "lamp_glow", "crate", "accent"}) {
      if (!l.Has(role)) continue;
      const std::string m = l.Text(role);
      // Checked here as well as in Material so that the error names the palette line and not a
      // later line that uses the role.
      if (!fs::exists(_assets / ("configs/materials/" + m + ".json")))
        l.Fail(role, "a material of assets/configs/materials", "'" + m + "'");
      _palette[role] = m;
    }
    l.Done(0);
  }

  void ReadTrack(Line& l) {
    const std::string name = l.Word(0, "name");
    l.Name(name);
    // at() finds its key because Read sends just the commands in kRigs here.
    const std::int32_t rig = kRigs.at(l.Command());
    std::vector<Vec3> points;
    // All words after the name are points, which is why Done is given the word count and checks
    // the options alone.
    for (std::size_t i = 1; i < l.WordCount(); ++i) points.push_back(l.WordPosition(i, "point " + std::to_string(i)));
    if (points.size() < 2) l.Fail("points", "at least two points x,y,z", std::to_string(points.size()));
    const double speed = l.Number("speed", 1);
    l.Done(l.WordCount());
    const Vec3 a = points.front(), b = points.back();
    // DrawLadder uses the foot's x and z for the whole height, so a leaning ladder would be drawn
    // away from its path. A top at or below the foot is refused too.
    if (rig == 1 && (points.size() != 2 || a.x != b.x || a.z != b.z || b.y <= a.y))
      l.Fail("points", "a ladder from its foot straight up to its top (two points, same x and z)", "another line");
    if (rig == 2 && points.size() != 2) l.Fail("points", "a rope as one straight line (two points)", std::to_string(points.size()));

    // The ids are taken before anything is built because the parts refer to each other. If this is
    // the first line to take ids, they are object 100, spline 101, track 102, start 103 and end
    // 104.
    const std::int64_t id = NextId(), spline = NextId(), track = NextId(), start = NextId(), end = NextId();
    // The first track in the description becomes the level's first track, so the order of track
    // lines matters.
    if (_firstTrack == 0) _firstTrack = track;
    Json pts = Json::array();
    for (std::size_t i = 0; i < points.size(); ++i) {
      Json p{{"position", Arr(points[i])}};
      // The first and last points are tied to the start and end children, which are written with
      // the same coordinates. Points in between follow nothing.
      if (i == 0) p["follow"] = Ref(start);
      if (i + 1 == points.size()) p["follow"] = Ref(end);
      pts.push_back(p);
    }
    Add({{"id", id},
         {"name", name},
         {"components", Json::array({{{"type", "Spline"}, {"id", spline}, {"fields", {{"_points", pts}}}},
                                     {{"type", "SplineTrack"},
                                      {"id", track},
                                      {"fields",
                                       {{"_startPoint", Ref(start)},
                                        {"_endPoint", Ref(end)},
                                        {"speedModifier", Num(speed)},
                                        {"_customRig", rig},
                                        {"_spline", Ref(spline)}}}}})},
         {"children", Json::array({{{"id", start}, {"name", name + " start"}, {"position", Arr(a)}},
                                   {{"id", end}, {"name", name + " end"}, {"position", Arr(b)}}})}});
    if (rig == 1) DrawLadder(l, name, a, b);
    if (rig == 2) DrawRope(l, name, a, b);
  }

  // Rails and rungs on the wall side of the climb, up to a step over the top.
  void DrawLadder(Line& l, const std::string& name, Vec3 foot, Vec3 top) {
    // With the foot at y 0 and the top at 4, h is 4.6. A box is placed by its middle, so the rails
    // are centred at 2.3 and reach 0.6 over the top.
    const double z = foot.z + 0.4, h = top.y - foot.y + 0.6;
    for (double side : {-0.5, 0.5}) Add(Mesh(l, name + " rail", {foot.x + side, foot.y + h / 2, z}, {0.08, h, 0.08}, "ladder"));
    // For the same ladder the rungs sit at 0.4, 0.9 and so on up to 3.9, eight in all; the next,
    // at 4.4, is past the limit of 4.3.
    for (double y = foot.y + 0.4; y < top.y + 0.3; y += 0.5)
      Add(Mesh(l, name + " rung", {foot.x, y, z}, {1, 0.06, 0.06}, "ladder"));
  }

  // The line the runner hangs from, at hand height over its path, with a post at each end.
  void DrawRope(Line& l, const std::string& name, Vec3 a, Vec3 b) {
    const Vec3 from = a + Vec3{0, kRopeHeight, 0}, to = b + Vec3{0, kRopeHeight, 0};
    const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const double flat = std::sqrt(dx * dx + dz * dz), len = std::sqrt(flat * flat + dy * dy);
    // The box is long along x, so both angles turn it from there. A rope running straight along +z
    // has a yaw of -90; one that drops 10 over a flat run of 10 has a pitch of -45. atan2 also
    // copes with a rope that has no length along x.
    const double yaw = -std::atan2(dz, dx) * 180 / std::numbers::pi, pitch = std::atan2(dy, flat) * 180 / std::numbers::pi;
    // Turned about z for the slope first, then about y for the heading.
    Add(Mesh(l, name + " line", {(from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2}, {len + 0.6, 0.05, 0.05}, "rope", 1,
             {0, yaw, pitch}));
    // Each post is set 0.3 to the side in z, out of the line of the rope.
    for (Vec3 end : {from, to}) Add(Mesh(l, name + " post", {end.x, end.y - 0.9, end.z + 0.3}, {0.12, 2.2, 0.12}, "rope_post", 4));
  }

  std::int64_t Zone(const std::string& name, const char* prefab, const char* component, Vec3 at, std::int64_t target,
                    const char* targetType, bool rigged = false) {
    // Places a zone template aimed at the target, which is named by its object id and component
    // type: Enemy for enemies, Boss for bosses. The target's id must have been taken already, so
    // callers add their zones last.
    const std::int64_t id = NextId();
    Json fields{{"_targetEnemy", Ref(target, targetType)}};
    if (rigged) fields["Rigged"] = true;
    Add({{"id", id},
         {"template", prefab},
         {"name", name},
         {"position", Arr(at)},
         {"rotation", Json::array({0, 90, 0})},
         {"set", {{component, fields}}}});
    return id;
  }

  std::string Gun(Line& l) {
    // Returns the template path. Callers compare it with the pistol's and write _startGun just for
    // another gun, leaving the pistol to the enemy or boss template.
    const std::string gun = l.Text("gun", "pistol");
    const auto it = kEnemyGuns.find(gun);
    if (it == kEnemyGuns.end()) l.Fail("gun", "pistol, rifle or shotgun", "'" + gun + "'");
    return it->second;
  }

  void ReadEnemy(Line& l) {
    const std::string name = l.Word(0, "name");
    l.Name(name);
    // The name is the key by which until= on a vertical line finds the enemy, so a second one
    // would make that ambiguous.
    if (_enemies.count(name)) l.Fail("name", "a name no other enemy of the level has", "'" + name + "'");
    const Vec3 at = l.WordPosition(1, "position");
    const double face = l.Number("face", -90);
    const std::string gun = Gun(l);
    const std::string look = l.Text("look", "gunman");
    const auto lookIt = kEnemyLooks.find(look);
    if (lookIt == kEnemyLooks.end()) l.Fail("look", "gunman, thug or guard", "'" + look + "'");
    const Vec3 zone = l.Position("zone");
    const bool jumpsuit = l.Flag("jumpsuit"), rigged = l.Flag("rigged");
    // Has is tested first because Position fails on a missing option, and appear may be left out.
    const bool appears = l.Has("appear");
    const Vec3 appear = appears ? l.Position("appear") : Vec3{};
    l.Done(2);
    const std::int64_t id = NextId();
    // From here on a vertical line can name this enemy.
    _enemies[name] = id;
    Json o{{"id", id},
           {"template", lookIt->second},
           {"name", name},
           {"position", Arr(at)},
           {"rotation", Json::array({0, Num(face), 0})}};
    if (gun != kEnemyGuns.at("pistol")) o["set"] = {{"Enemy", {{"_startGun", {{"asset", gun}, {"component", "Gun"}}}}}};
    if (jumpsuit) o["children"] = Json::array({{{"template", "prefabs/enemy_jumpsuit.json"}}});
    Add(o);
    if (appears) Zone(name + " appears", "prefabs/enemy_appearing_zone.json", "EnemyAppearingZone", appear, id, "Enemy");
    const std::int64_t z = Zone(name + " duel", "prefabs/shooting_zone.json", "ShootingZone", zone, id, "Enemy", false);
    if (rigged) _rigged.push_back(z);
  }

  // A boss stands at its position for the first duel and at each point for the next ones.
  void ReadBoss(Line& l) {
    const std::string name = l.Word(0, "name");
    l.Name(name);
    const Vec3 at = l.WordPosition(1, "position");
    const double face = l.Number("face", -90);
    const double hp = l.Number("hp", 3);
    // A value such as 2.5 or 0 is refused before the cast below, which would cut it to a whole
    // count.
    if (hp < 1 || hp != std::floor(hp)) l.Fail("hp", "a whole number of hit points, 1 or more", std::to_string(hp));
    const std::string title = l.Text("title");
    const std::string gun = Gun(l);
    const std::string look = l.Text("look", "baron");
    const auto lookIt = kBossLooks.find(look);
    if (lookIt == kBossLooks.end()) l.Fail("look", "baron or warden", "'" + look + "'");
    // Both options must be present. A boss with one hit point has no teleport points and says so
    // with an empty points= option.
    const std::vector<Vec3> zones = l.Positions("zones"), points = l.Positions("points");
    const bool appears = l.Has("appear");
    const Vec3 appear = appears ? l.Position("appear") : Vec3{};
    l.Done(2);
    const auto hits = static_cast<std::size_t>(hp);
    // One duel per hit and one teleport between hits: hp=3 needs three zones and two points.
    if (zones.size() != hits) l.Fail("zones", std::to_string(hits) + " duels, one for each hit", std::to_string(zones.size()));
    if (points.size() + 1 != hits)
      l.Fail("points", std::to_string(hits - 1) + " teleport points, one after each hit it survives",
             std::to_string(points.size()));
    const std::int64_t id = NextId();
    _enemies[name] = id;
    Json refs = Json::array();
    std::vector<std::int64_t> pointIds;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The ids are taken before the boss is written, since its _bossTpPoints refer to them. The
      // loop further down gives the same ids to the point objects, in the same order.
      pointIds.push_back(NextId());
      refs.push_back(Ref(pointIds.back(), "BossTPPoint"));
    }
    Json set{{"_startHP", static_cast<std::int64_t>(hp)}, {"_bossTpPoints", refs}, {"_bossName", title}};
    if (gun != kEnemyGuns.at("pistol")) set["_startGun"] = {{"asset", gun}, {"component", "Gun"}};
    Add({{"id", id},
         {"template", lookIt->second},
         {"name", name},
         {"position", Arr(at)},
         {"rotation", Json::array({0, Num(face), 0})},
         {"set", {{"Boss", set}}}});
    for (std::size_t i = 0; i < points.size(); ++i)
      Add({{"id", pointIds[i]},
           {"template", "prefabs/boss_tp_point.json"},
           {"name", name + " point " + std::to_string(i + 1)},
           {"position", Arr(points[i])},
           {"rotation", Json::array({0, Num(face), 0})}});
    if (appears) Zone(name + " appears", "prefabs/enemy_appearing_zone.json", "EnemyAppearingZone", appear, id, "Boss");
    for (std::size_t i = 0; i < zones.size(); ++i)
      Zone(name + " duel " + std::to_string(i + 1), "prefabs/shooting_zone.json", "ShootingZone", zones[i], id, "Boss");
  }

  // Shared by both camera commands. The collider is 3 high and centred 1.5 up, so the given
  // position is the foot of the trigger. A null anchor, as ReadFollowing passes, means no vertical
  // anchor to switch to.
  Json SwitchTrigger(const std::string& name, Vec3 at, Json anchor, Json enemies, double zOffset, bool backOnDefeat) {
    return {{"name", name},
            {"position", Arr(at)},
            {"components",
             Json::array(
                 {{{"type", "BoxCollider"},
                   {"fields", {{"_isTrigger", true}, {"_size", Json::array({0.6, 3, 3})}, {"_center", Json::array({0, 1.5, 0})}}}},
                  {{"type", "CameraSwitchingTrigger"},
                   {"fields",
                    {{"_anchor", anchor},
                     {"_enemies", enemies},
                     {"_verticalCameraZOffset", Num(zOffset)},
                     {"switchToFollowingOnDefeating", backOnDefeat}}}}})}};
  }

  // A climb or drop seen from straight across: an anchor that follows the runner's height, and
  // the trigger that switches to it. until=A,B goes back to the side view once they are dead.
  void ReadVertical(Line& l) {
    const std::string name = l.Word(0, "name");
    l.Name(name);
    const Vec3 trigger = l.Position("trigger"), anchor = l.Position("anchor");
    const double zOffset = l.Number("zoffset", 0);
    Json enemies = Json::array();
    if (l.Has("until")) {
      std::stringstream names(l.Text("until"));
      for (std::string n; std::getline(names, n, ',');) {
        // References need the enemy's id, which exists once its own line has been read, so a name
        // further down is refused.
        if (!_enemies.count(n)) l.Fail("until", "enemies declared above", "'" + n + "'");
        enemies.push_back(Ref(_enemies.at(n), "Enemy"));
      }
    }
    l.Done(1);
    const std::int64_t id = NextId(), component = NextId();
    Add({{"id", id},
         {"name", name + " anchor"},
         {"position", Arr(anchor)},
         {"components", Json::array({{{"type", "VerticalCameraAnchor"}, {"id", component}}})}});
    // Without any enemies there is no defeat to wait for, so the switch back stays off.
    const bool back = !enemies.empty();
    Add(SwitchTrigger(name + " trigger", trigger, Ref(component), enemies, zOffset, back));
  }

  void ReadFollowing(Line& l) {
    const std::string name = l.Word(0, "name");
    l.Name(name);
    const Vec3 trigger = l.Position("trigger");
    l.Done(1);
    Add(SwitchTrigger(name + " trigger", trigger, nullptr, Json::array(), 0, false));
  }

  void ReadFinish(Line& l) {
    const Vec3 at = l.WordPosition(0, "position");
    const double width = l.Number("width", 8);
    l.Done(1);
    // Uses the win condition from the level line, which Read has made sure came earlier.
    if (_winCon != 0) l.Fail("finish", "no finish line in a level won by defeating its enemies", "one");
    _hasFinish = true;
    // The line is a child of the zone, which is raised by 1, so -0.98 leaves it 0.02 above the
    // given position and clear of the ground. The plane's width is scaled by a tenth, as in
    // ReadStreet: the default 8 gives 0.6.
    Json line = Mesh(l, "Finish line", {0, -0.98, 0}, {0.12, 1, width / 10 * 0.75}, "finish_line", 5);
    Add({{"name", "Winning zone"},
         {"position", Arr(at + Vec3{0, 1, 0})},
         {"components",
          Json::array({{{"type", "BoxCollider"}, {"fields", {{"_isTrigger", true}, {"_size", Json::array({1, 3, Num(width)})}}}},
                       {{"type", "WinningZone"}}})},
         {"children", Json::array({line})}});
  }

  void ReadBox(Line& l) {
    const std::string name = l.Word(0, "name");
    l.Name(name);
    const std::string material = l.Word(1, "material");
    const Vec3 at = l.WordPosition(2, "position");
    const Vec3 size = l.WordPosition(3, "size");
    const std::string shape = l.Text("shape", "box");
    // The same primitive numbers appear as plain 4 and 5 where other handlers draw posts, roads
    // and the finish line.
    const std::map<std::string, std::int32_t> shapes = {{"box", 1}, {"sphere", 2}, {"cylinder", 4}, {"plane", 5}};
    if (!shapes.count(shape)) l.Fail("shape", "box, sphere, cylinder or plane", "'" + shape + "'");
    const Vec3 rot = l.Has("rot") ? l.Position("rot") : Vec3{};
    l.Done(4);
    Add(Mesh(l, name, at, size, material, shapes.at(shape), rot));
  }

  // A building whose front (toward the street, -z) has rows of windows and a door.
  void ReadHouse(Line& l) {
    const std::string material = l.Word(0, "material");
    l.Name(material);
    const Vec3 at = l.WordPosition(1, "position");  // the middle of its foot
    const Vec3 size = l.WordPosition(2, "size");
    // A house has a door unless door=no is given; Flag alone would read a missing option as no.
    const bool door = !l.Has("door") || l.Flag("door");
    const std::string name = l.Text("name", "House");
    l.Done(3);
    House(l, material, at, size, door, name);
  }

  void House(Line& l, const std::string& material, Vec3 at, Vec3 size, bool door, const std::string& name) {
    // Also covers ReadRow, which checks its widths but leaves heights and depth to this test. The
    // window loops below depend on the limit to stay short.
    for (double d : {size.x, size.y, size.z})
      if (!(d > 0 && d <= kMaxBuildingSize))
        l.Fail("size", "a building from 0 to 200 in each direction",
               Num(size.x).dump() + "," + Num(size.y).dump() + "," + Num(size.z).dump());
    // The given position is the middle of the foot, so the box is raised by half its height.
    Add(Mesh(l, name, {at.x, at.y + size.y / 2, at.z}, size, material));
    Add(Mesh(l, name + " roof", {at.x, at.y + size.y + 0.15, at.z}, {size.x + 0.4, 0.3, size.z + 0.4}, "roof"));
    // Windows and doors are 0.16 thick, so moving them out by half of that puts their backs flush
    // with the wall.
    const double front = at.z - size.z / 2 - 0.08;
    // A house 9 wide gets (9 - 1) / 2.5 = 3.2, cut to 3 columns. A very narrow one would get 0,
    // which the next line would divide by, so it is raised to 1.
    const int columns = std::max(1, static_cast<int>((size.x - 1) / 2.5));
    const double step = size.x / columns;
    // Rows start at 2.4 and repeat every 3, ending 1.2 below the top: a height of 7 gives rows at
    // 2.4 and 5.4, a height of 6 just the first. A house 3 high gets no rows and so no door
    // either.
    for (double y = 2.4; y < size.y - 1.2; y += 3)
      for (int c = 0; c < columns; ++c) {
        // The middle of each column: for a house 9 wide at x 0 these are -3, 0 and 3.
        const double x = at.x - size.x / 2 + step * (c + 0.5);
        // y < 3 picks the lowest row. The door takes the middle of three columns, or the second of
        // two, and replaces the window there.
        if (door && y < 3 && c == columns / 2) {
          Add(Mesh(l, name + " door", {x, at.y + 1.1, front}, {1.3, 2.2, 0.16}, "door"));
          continue;
        }
        Add(Mesh(l, name + " window", {x, at.y + y, front}, {1.4, 1.6, 0.16}, "window"));
      }
  }

  // A row of buildings along x from x0 to x1, their widths, heights and materials taken in turn.
  void ReadRow(Line& l) {
    const double x0 = l.WordNumber(0, "from x"), x1 = l.WordNumber(1, "to x");
    const double z = l.Number("z", 11), y = l.Number("y", 0), depth = l.Number("depth", 8), gap = l.Number("gap", 1);
    // Splits a comma-separated option, or its fallback when the option is missing, so defaults and
    // given values take the same path.
    const auto list = [&l](const std::string& key, const std::string& fallback) {
      std::vector<std::string> out;
      std::stringstream s(l.Text(key, fallback));
      for (std::string w; std::getline(s, w, ',');) out.push_back(w);
      return out;
    };
    const std::vector<std::string> materials = list("materials", "wall");
    std::vector<double> widths, heights;
    for (const auto& w : list("widths", "9,10,8")) widths.push_back(l.Number(w, "widths"));
    for (const auto& h : list("heights", "7,11,6,14")) heights.push_back(l.Number(h, "heights"));
    const bool doors = !l.Has("doors") || l.Flag("doors");
    l.Done(2);
    // Together with the gap test this makes the loop below advance by at least 2 each time. As
    // both ends lie within 5000 of zero, a row has at most 5000 buildings.
    for (double w : widths)
      if (w < 2) l.Fail("widths", "widths of 2 or more", std::to_string(w));
    if (gap < 0) l.Fail("gap", "a gap of 0 or more", std::to_string(gap));
    std::size_t i = 0;
    // From 0 to 30 with the defaults, houses start at 0, 10 and 21 with widths 9, 10 and 8, and
    // the next start, 30, ends the loop. Only the start is tested, so the last house may reach
    // past the end.
    for (double x = x0; x < x1; ++i) {
      // Each list wraps by its own length, so three widths and four heights repeat as a pair after
      // twelve houses.
      const double w = widths[i % widths.size()], h = heights[i % heights.size()];
      House(l, materials[i % materials.size()], {x + w / 2, y, z}, {w, h, depth}, doors, "House");
      x += w + gap;
    }
  }

  // A road along x with pavements on both sides.
  void ReadStreet(Line& l) {
    const double x0 = l.WordNumber(0, "from x"), x1 = l.WordNumber(1, "to x");
    const double z = l.Number("z", 0), y = l.Number("y", 0), width = l.Number("width", 7);
    l.Done(2);
    const double mid = (x0 + x1) / 2, len = x1 - x0;
    // Makes sure the lengths used as scales below are positive.
    if (len <= 0) l.Fail("to x", "a value past the start", std::to_string(x1));
    // Primitive 5 is the plane, whose scale is a tenth of the length wanted; the pavements are
    // boxes and take their lengths directly.
    Add(Mesh(l, "Road", {mid, y, z}, {len / 10, 1, width / 10}, "road", 5));
    // Raised by 0.01 so that it does not lie in the same plane as the road and flicker.
    Add(Mesh(l, "Centre line", {mid, y + 0.01, z - 0.9}, {len / 10, 1, 0.012}, "finish_line", 5));
    // With the default width of 7 the pavement centres are 5 from the middle. Being 3 wide, they
    // run from 3.5, the road's edge, to 6.5.
    for (double side : {-1.0, 1.0})
      Add(Mesh(l, "Pavement", {mid, y + 0.08, z + side * (width / 2 + 1.5)}, {len, 0.16, 3}, "pavement"));
  }

  void ReadLamps(Line& l) {
    const double x0 = l.WordNumber(0, "from x"), x1 = l.WordNumber(1, "to x");
    const double z = l.Number("z", -6.2), y = l.Number("y", 0), every = l.Number("every", 12);
    l.Done(2);
    // A step of 0 or less would keep the loop below from ever reaching its end.
    if (every < 2) l.Fail("every", "2 or more", std::to_string(every));
    // A level whose lamps are lit names their light (lamp_light) and the pool it casts (lamp_glow).
    const std::string light = _palette.count("lamp_light") ? "lamp_light" : "lamp";
    // Repeated addition can land a hair past the end, and the small margin keeps that last lamp.
    // From 0 to 24 every 12 gives lamps at 0, 12 and 24.
    for (double x = x0; x <= x1 + 1e-6; x += every) {
      Add(Mesh(l, "Lamp post", {x, y + 2.2, z}, {0.15, 2.2, 0.15}, "lamp", 4));
      Add(Mesh(l, "Lamp", {x, y + 4.45, z + 0.3}, {0.5, 0.25, 0.7}, light));
      // Drawn just when the palette names it. At 0.18 it lies right above the pavement of a street
      // at the same height, whose top is at 0.16.
      if (_palette.count("lamp_glow")) Add(Mesh(l, "Lamp glow", {x, y + 0.18, z + 1.2}, {3.2, 0.01, 3.2}, "lamp_glow", 4));
    }
  }

  // A shipping container lying along x, with ribs on its long sides.
  void ReadContainer(Line& l) {
    const std::string material = l.Word(0, "material");
    l.Name(material);
    const Vec3 at = l.WordPosition(1, "position");  // the middle of its floor
    const double length = l.Number("length", 6);
    l.Done(2);
    Add(Mesh(l, "Container", {at.x, at.y + 1.3, at.z}, {length, 2.6, 2.4}, material));
    // A container 6 long at x 0 gets six ribs, from -2.5 to 2.5. They are 2.5 deep against the
    // body's 2.4, so they stand out 0.05 on each long side.
    for (double x = at.x - length / 2 + 0.5; x < at.x + length / 2; x += 1)
      Add(Mesh(l, "Container rib", {x, at.y + 1.3, at.z}, {0.12, 2.5, 2.5}, material));
  }

  // The level's own sky, over the game's: its colour straight up and at the horizon (also the
  // fog's), and where the fog starts and ends.
  void ReadSky(Line& l) {
    const Vec3 top = l.Position("top"), horizon = l.Position("horizon");
    // Fog is read as a position, which needs three numbers, so its third is a filler that nothing
    // uses.
    const Vec3 fog = l.Has("fog") ? l.Position("fog") : Vec3{25, 120, 0};
    l.Done(0);
    for (const Vec3& c : {top, horizon})
      for (double v : {c.x, c.y, c.z})
        if (v < 0 || v > 1) l.Fail("colour", "red, green and blue from 0 to 1", std::to_string(v));
    // The start may be 0 but not negative, and an equal start and end is refused as well.
    if (fog.x < 0 || fog.y <= fog.x) l.Fail("fog", "start,end,0 with the end past the start", std::to_string(fog.y));
    Add({{"name", "Sky"},
         {"components", Json::array({{{"type", "Atmosphere"},
                                      {"fields",
                                       {{"skyColor", Arr(top)},
                                        {"horizonColor", Arr(horizon)},
                                        {"fogStart", Num(fog.x)},
                                        {"fogEnd", Num(fog.y)},
                                        {"priority", 1}}}}})}});
  }

  void ReadCrate(Line& l) {
    const Vec3 at = l.WordPosition(0, "position");
    const double size = l.Number("size", 1);
    l.Done(1);
    // Raised by half its size, so the given position is where the crate stands.
    Add(Mesh(l, "Crate", {at.x, at.y + size / 2, at.z}, {size, size, size}, "crate"));
  }

  std::string _file;
  fs::path _assets;
  std::string _name;
  std::int32_t _winCon = 0;
  bool _hasFinish = false;
  // Ids below 100 are left to the root written by Finish.
  std::int64_t _nextId = 100, _firstTrack = 0;
  std::map<std::string, std::string> _palette;
  std::map<std::string, std::int64_t> _enemies;
  std::vector<std::int64_t> _rigged;
  std::vector<Json> _children;
};

}  // namespace

std::string BuildLevel(const std::string& text, const std::string& file, const fs::path& assetsRoot) {
  Builder b(file, assetsRoot);
  std::stringstream in(text);
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    // Blank and comment lines count too, so the numbers in messages match those in an editor.
    ++number;
    // Names and texts go into the level file as JSON strings, which must be UTF-8.
    if (const std::size_t bad = FirstBadUtf8(raw); bad != std::string::npos) {
      const auto byte = static_cast<unsigned char>(raw[bad]);
      // Two hex digits, high half first, and a closing zero: the byte 0xe9 gives "e9".
      const char hex[] = {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15], 0};
      throw DescriptionError(file + ":" + std::to_string(number) + ": expected UTF-8 text, got the byte 0x" + hex + " at column " +
                             std::to_string(bad + 1));
    }
    std::vector<std::string> words = Words(raw, file, number);
    // A blank or comment line has no words, and Line cannot be built without a command.
    if (words.empty()) continue;
    Line line(file, number, std::move(words));
    b.Read(line);
  }
  return b.Finish(number);
}

std::vector<LevelSource> FindLevelSources(const fs::path& descriptions, const fs::path& assetsRoot) {
  std::vector<LevelSource> out;
  // Looks at this one folder and not below it. street.lvl is paired with levels/street.json under
  // the assets root, whether or not that file exists yet.
  for (const auto& e : fs::directory_iterator(descriptions))
    if (e.path().extension() == ".lvl") out.push_back({e.path(), assetsRoot / "levels" / (e.path().stem().string() + ".json")});
  // The directory iterator gives files in no set order; sorting by path makes the result the same
  // on each run.
  std::sort(out.begin(), out.end(), [](const LevelSource& a, const LevelSource& b) { return a.description < b.description; });
  return out;
}

}  // namespace tools::levels
