/*
 * Turns JSON asset files into configuration assets, templates and scene objects, and writes live
 * objects back to JSON. A public load normalises its path and runs in one session, which collects
 * problems from the files it touches; if there are any, what the load made is undone and one
 * AssetError carries them. Configurations and templates enter their maps before their fields are
 * read, so files that refer to each other find the unfinished entry instead of loading for ever.
 * Object files are read in two passes, objects and ids first and fields second, with a Loader that
 * resolves references and may load more files in the same session. A Writer does the reverse,
 * turning pointers into ids of the output or paths of loaded files.
 */
#include "engine/assets/AssetDatabase.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "engine/assets/JsonFormat.h"
#include "engine/core/Quote.h"

namespace engine {

namespace {

// An empty side adds no slash, so callers can join without testing: "fields/speed" joined with the
// empty path of an error about the whole value stays "fields/speed".
std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "/" + b;
}

// A JSON path kept as a chain of parts, spelled out only when a problem names it.
struct PathNode {
  using Ptr = std::shared_ptr<const PathNode>;
  // Shared by all nodes below the same parent, so a sibling costs one part and not a copy of the
  // whole path. Null at a root object.
  Ptr parent;
  std::string part;

  static Ptr Make(Ptr parent, std::string part) {
    return std::make_shared<const PathNode>(PathNode{std::move(parent), std::move(part)});
  }
  // Collects the chain from this node up to the root, then joins it in reverse. A node
  // "components/1" under "children/2" under "objects/0" gives "objects/0/children/2/components/1".
  std::string Text() const {
    std::vector<const PathNode*> chain;
    for (const PathNode* n = this; n; n = n->parent.get()) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) out = JoinPath(out, (*it)->part);
    return out;
  }
};

// A referenced file that has problems of its own (already reported with that file).
class FileHasErrors : public FieldError {
 public:
  // Being a FieldError, it also lands in handlers for FieldError, where it becomes an ordinary
  // problem of the referencing field. Code that must let it through unchanged has to catch
  // FileHasErrors first.
  explicit FileHasErrors(const std::string& file) : FieldError("", "asset '" + file + "' has errors (reported for that file)") {}
};

// Levenshtein distance (insert, delete, replace, each costing 1) with a single row of the table.
// "Movr" against "Mover" gives 1, for the one missing letter.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old value has to be saved before the cell is overwritten: it is the diagonal neighbour
      // of the next column.
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// " (did you mean 'Mover'?)" for a near miss among the registered names of that kind.
std::string Suggest(const std::string& name, bool components) {
  std::string best;
  // Starting at 3 admits only names at most two edits away. Each hit lowers the bound, and since
  // the test below is strict, the first of several equally near names is kept.
  std::size_t bestDistance = 3;
  for (const std::string& n : TypeRegistry::Instance().Names()) {
    const TypeInfo* info = TypeRegistry::Instance().Find(n);
    // A type that has both creators counts as a component here, in line with LoadConfigEntry,
    // which refuses such a type as a configuration asset.
    if (components ? !info->createComponent : (!info->createAsset || info->createComponent)) continue;
    // The lengths alone bound the distance: a megabyte of a name costs nothing here.
    if ((name.size() > n.size() ? name.size() - n.size() : n.size() - name.size()) >= bestDistance) continue;
    const std::size_t d = EditDistance(name, n);
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  return best.empty() ? std::string() : " (did you mean '" + best + "'?)";
}

const char* const kObjectKeys = "id, name, template, set, active, layer, position, rotation, scale, components, children";
const char* const kComponentKeys = "type, id, enabled, fields";
const char* const kReferenceForms = "null, {\"ref\": id} or {\"asset\": path}";

}  // namespace

// The type void stands for "any configuration asset", as in LoadConfigIn, so it gets a readable
// phrase. Other types give their registered name, then the demangled C++ name, and the raw name if
// demangling fails.
std::string TypeNameOf(const std::type_info& type) {
  if (type == typeid(void)) return "configuration asset";
  if (const std::string* n = TypeRegistry::Instance().NameOf(std::type_index(type))) return *n;
  int status = 0;
  // The demangler allocates its result with malloc, hence the free below and not a delete. On
  // failure the pointer is null, which free accepts.
  char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string s = (status == 0 && d) ? d : type.name();
  std::free(d);
  return s;
}

// --- A load in progress ----------------------------------------------------------------

struct AssetDatabase::Session {
  // Kept in the order found, over all files of the load. RunSession decides by this list alone:
  // one entry is enough to fail and undo the whole load.
  std::vector<AssetProblem> problems;
  // Paths this load has put into the database's maps. Rollback erases just these, so assets from
  // earlier loads stay cached.
  std::vector<std::string> newConfigs, newTemplates;
  // Handles and not pointers, because a root may already have been destroyed by the time a
  // rollback looks at it.
  std::vector<Handle<GameObject>> createdRoots;
  // Files found faulty in this load. A further reference to one fails at once, without reading the
  // file again.
  std::set<std::string> failed;
  std::set<std::string> building;  // templates whose objects are being made

  std::unordered_set<std::string> seen;  // each problem once, found in constant time
  std::unordered_map<std::string, std::size_t> perFile;

  void Add(const std::string& file, const std::string& path, const std::string& message) {
    // The zero bytes keep the three parts apart: without them file "a" with path "bc" would make
    // the same key as file "ab" with path "c", and the second problem would be lost.
    std::string key = file;
    key += '\0';
    key += path;
    key += '\0';
    key += message;
    if (!seen.insert(std::move(key)).second) return;
    problems.push_back({file, path, message});
    ++perFile[file];
  }
  // Loaders take this count before reading a file and compare it afterwards, which tells them
  // whether problems were added in between without passing a flag through every call. A file with
  // no problems gives 0.
  std::size_t CountFor(const std::string& file) const {
    auto it = perFile.find(file);
    return it == perFile.end() ? 0 : it->second;
  }
};

// Loads the templates of deferred references when they are first followed. Outlives the
// database when a reference does: then it loads nothing.
class AssetDatabase::DeferredTemplates : public TemplateLoader {
 public:
  explicit DeferredTemplates(AssetDatabase* db) : _db(db) {}
  // Called by the database's destructor. Fields may still hold this loader then; from here on
  // Check throws and Load returns null instead of reaching a dead database.
  void Detach() { _db = nullptr; }

  // Tests a reference without loading its template: known keys, a well-formed path and an existing
  // file. The path is handed back normalised; an output whose key is absent from the map is left
  // as the caller passed it.
  void Check(const Value& v, std::string& path, std::string& component) override {
    for (auto& [k, e] : v.AsMap()) {
      if (k == "asset") {
        if (!e.IsString()) throw FieldError("asset", std::string("expected an asset path, got ") + e.KindName());
        try {
          path = NormalizeAssetPath(e.AsString());
        } catch (const std::invalid_argument& err) {
          throw FieldError("asset", err.what());
        }
      } else if (k == "component") {
        if (!e.IsString() || e.AsString().empty())
          throw FieldError("component", std::string("expected a component type name, got ") + e.KindName());
        component = e.AsString();
      } else {
        throw FieldError(k, "unknown key of a reference (keys: asset, component)");
      }
    }
    if (!_db) throw FieldError("", "no asset database to load '" + path + "' from");
    std::filesystem::path file;
    try {
      file = ResolveAssetPath(_db->_root, path);
    } catch (const std::invalid_argument& err) {
      throw FieldError("asset", err.what());
    }
    std::error_code ec;
    // With an error code the test does not throw: a file system error reads as "not a file" and is
    // reported as a problem of the field.
    if (!std::filesystem::is_regular_file(file, ec)) throw FieldError("asset", "no file '" + path + "' in the assets folder");
  }

  // Runs a load of its own through LoadTemplate, so following a deferred reference while another
  // load is in progress throws the logic_error of RunSession. The search covers the template's
  // root only and takes the first match: by name if one was given, otherwise by exact type, so a
  // derived component does not match its base.
  Component* Load(const std::string& path, const std::string& component, const std::type_info& type) override {
    if (!_db) return nullptr;
    GameObject& root = _db->LoadTemplate(path);
    for (Component* c : root.GetComponents<Component>())
      if (component.empty() ? typeid(*c) == type : TypeNameOf(typeid(*c)) == component) return c;
    throw AssetError(path, "", "its root has no " + (component.empty() ? TypeNameOf(type) : component) + " component");
  }

 private:
  AssetDatabase* _db;
};

// Resolves references while the fields of one file are read.
class AssetDatabase::Loader : public FieldContext {
 public:
  using Ids = std::unordered_map<std::int64_t, Object*>;
  // The ids belong to the file being read and are still being filled when the reader makes its
  // loader, so the map has to outlive the loader. Null for configuration files, which have no
  // local ids.
  Loader(AssetDatabase& db, const Ids* ids) : _db(db), _ids(ids) {}

  // Loads another file for a reference; its problems become the referencing field's.
  template <class F>
  static decltype(auto) Nested(const std::string& path, F&& f) {
    try {
      // The callable may return a reference; decltype(auto) on this function passes it on as one,
      // which Resolve needs to get the database's own entry and not a copy.
      return f();
    } catch (FileHasErrors&) {
      throw;
    } catch (FieldError& e) {
      std::string m = "asset '";
      m += path;
      m += "': ";
      m += e.what();
      // The inner error's path is left out, since the caller would join it to the path of the
      // referencing field, where it means nothing. Only the message travels, prefixed with the
      // other file's name.
      throw FieldError("", m);
    }
  }

  GameObject* ReadObject(const Value& v) override {
    if (v.IsNull()) return nullptr;
    const Ref r = Parse(v);
    if (!r.component.empty()) throw FieldError("component", "an object reference takes no \"component\"");
    Object* o = Resolve(r);
    if (auto* g = dynamic_cast<GameObject*>(o)) return g;
    throw FieldError("", "expected a reference to an object, " + Describe(r) + " is a component");
  }

  // The reference may lead to a component directly or to an object. For an object the first
  // component of the wanted exact type is taken, or the first with the given name. For a direct
  // hit a given name has to agree.
  Component* ReadComponent(const Value& v, const std::type_info& type) override {
    if (v.IsNull()) return nullptr;
    const Ref r = Parse(v);
    Object* o = Resolve(r);
    if (auto* c = dynamic_cast<Component*>(o)) {
      if (!r.component.empty() && NameOf(*c) != r.component)
        throw FieldError("", Describe(r) + " is a " + NameOf(*c) + ", not a " + r.component);
      return c;
    }
    // This cast needs no check: ids are only ever given to objects and components, a template's
    // root is an object, and the component case has returned above.
    auto* g = static_cast<GameObject*>(o);
    for (Component* c : g->GetComponents<Component>()) {
      if (r.component.empty() ? typeid(*c) == type : NameOf(*c) == r.component) return c;
    }
    const std::string wanted = r.component.empty() ? TypeNameOf(type) : r.component;
    throw FieldError("", "object '" + g->Name() + "' (" + Describe(r) + ") has no " + wanted + " component");
  }

  // Stricter than the other two: the map must hold the key "asset" and nothing else. The file is
  // loaded in the running session, so an error in it fails the load that asked for it.
  std::shared_ptr<void> ReadAsset(const Value& v, const std::type_info& type) override {
    if (v.IsNull()) return nullptr;
    if (!v.IsMap() || v.AsMap().size() != 1 || !v.Find("asset") || !v.Find("asset")->IsString())
      throw FieldError("", std::string("expected null or {\"asset\": path}, got ") + v.KindName());
    const std::string path = Normalize(v.Find("asset")->AsString());
    return Nested(path, [&] { return _db.LoadConfigIn(path, type); });
  }

  std::shared_ptr<TemplateLoader> Deferred() override { return _db._deferred; }

  Value WriteObject(const GameObject*) override { throw std::logic_error("loader cannot write"); }
  Value WriteComponent(const Component*) override { throw std::logic_error("loader cannot write"); }
  Value WriteAsset(const void*, const std::type_info&) override { throw std::logic_error("loader cannot write"); }

 private:
  // A local reference names an id of the file being read. Otherwise the asset is a template path,
  // and a missing id means that template's root. The flag is separate because 0 is itself a usable
  // id.
  struct Ref {
    bool local = false;
    std::int64_t id = 0;
    bool hasId = false;
    std::string asset, component;
  };

  static std::string NameOf(const Component& c) { return TypeNameOf(typeid(c)); }

  std::string Describe(const Ref& r) const {
    std::string s = r.hasId ? "id " + std::to_string(r.id) : std::string("the root");
    return r.local ? s : s + " of '" + r.asset + "'";
  }

  static std::string Normalize(const std::string& p) {
    try {
      return NormalizeAssetPath(p);
    } catch (const std::invalid_argument& e) {
      throw FieldError("asset", e.what());
    }
  }

  Ref Parse(const Value& v) const {
    if (!v.IsMap()) throw FieldError("", std::string("expected ") + kReferenceForms + ", got " + v.KindName());
    Ref r;
    for (auto& [k, e] : v.AsMap()) {
      if (k == "ref") {
        if (!e.IsInt()) throw FieldError("ref", std::string("expected an integer id, got ") + e.KindName());
        r.id = e.AsInt();
        r.hasId = true;
      } else if (k == "asset") {
        if (!e.IsString()) throw FieldError("asset", std::string("expected an asset path, got ") + e.KindName());
        r.asset = Normalize(e.AsString());
      } else if (k == "component") {
        if (!e.IsString() || e.AsString().empty())
          throw FieldError("component", std::string("expected a component type name, got ") + e.KindName());
        r.component = e.AsString();
      } else {
        throw FieldError(k, "unknown key of a reference (keys: ref, asset, component)");
      }
    }
    // Decided after the loop because the keys may come in any order. A lone "component" is refused
    // here, while an asset without an id passes as a reference to the root.
    r.local = r.asset.empty();
    if (r.local && !r.hasId) throw FieldError("", std::string("expected ") + kReferenceForms);
    return r;
  }

  // Gives an object or a component, or throws for an id it cannot find. The result may still lack
  // its field values, because references are followed while files are only partly read; the
  // address is already final.
  Object* Resolve(const Ref& r) {
    if (r.local) {
      if (!_ids) throw FieldError("ref", "a configuration asset has no local ids; refer to a template by its path");
      auto it = _ids->find(r.id);
      if (it == _ids->end()) throw FieldError("ref", "no object or component with id " + std::to_string(r.id) + " in this file");
      return it->second;
    }
    TemplateEntry& t = Nested(r.asset, [&]() -> TemplateEntry& { return _db.LoadTemplateIn(r.asset); });
    if (!r.hasId) return t.root.Get();
    // Entries hold handles, so an object of the template that was destroyed since it was loaded is
    // reported just like an id that never existed.
    auto it = t.ids.find(r.id);
    if (it == t.ids.end() || !it->second)
      throw FieldError("ref", "no object or component with id " + std::to_string(r.id) + " in '" + r.asset + "'");
    return it->second.Get();
  }

  AssetDatabase& _db;
  const Ids* _ids;
};

// Turns references into ids of the written hierarchy or paths of loaded assets.
class AssetDatabase::Writer : public FieldContext {
 public:
  explicit Writer(const AssetDatabase* db) : _db(db) {}
  // WriteHierarchy fills this before any field is written. WriteConfig leaves it empty, so there
  // an object reference can only lead into a loaded template.
  std::unordered_map<const Object*, std::int64_t> ids;

  // Tries the shortest form first: an id of the output, then the path alone for a template's root,
  // then path and id. An object inside a template that has no id in its file cannot be named, and
  // throws.
  Value WriteObject(const GameObject* o) override {
    if (!o) return Value();
    if (auto it = ids.find(o); it != ids.end()) return Value::Map{{"ref", it->second}};
    std::string path;
    if (const TemplateEntry* t = _db ? _db->TemplateOf(*o, &path) : nullptr) {
      if (t->root.Get() == o) return Value::Map{{"asset", path}};
      for (auto& [id, h] : t->ids)
        if (h.Get() == o) return Value::Map{{"asset", path}, {"ref", id}};
    }
    throw FieldError("",
                     "refers to object '" + o->Name() + "', which is neither in the written hierarchy nor in a loaded template");
  }

  Value WriteComponent(const Component* c) override {
    if (!c) return Value();
    if (auto it = ids.find(c); it != ids.end()) return Value::Map{{"ref", it->second}};
    const GameObject& g = c->gameObject();
    const std::string name = TypeNameOf(typeid(*c));
    std::string path;
    if (const TemplateEntry* t = _db ? _db->TemplateOf(g, &path) : nullptr) {
      if (t->root.Get() == &g) {
        for (Component* other : g.GetComponents<Component>()) {
          // The short form by component name is right only for the first such component on the
          // root, since that is the one ReadComponent finds. For the second of two with the same
          // name the break leads on to the search by id.
          if (TypeNameOf(typeid(*other)) != name) continue;
          if (other == c) return Value::Map{{"asset", path}, {"component", name}};
          break;
        }
      }
      for (auto& [id, h] : t->ids)
        if (h.Get() == c) return Value::Map{{"asset", path}, {"ref", id}};
    }
    throw FieldError(
        "", "refers to a " + name + " on '" + g.Name() + "', which is neither in the written hierarchy nor in a loaded template");
  }

  Value WriteAsset(const void* asset, const std::type_info& type) override {
    if (!asset) return Value();
    // An asset is recognised by its address, so a copy of a loaded asset, or one made in code, has
    // no path and is refused.
    if (_db)
      if (const std::string* p = _db->PathOfConfig(asset)) return Value::Map{{"asset", *p}};
    throw FieldError("", "refers to a " + TypeNameOf(type) + " that was not loaded from a file");
  }

  GameObject* ReadObject(const Value&) override { throw std::logic_error("writer cannot read"); }
  Component* ReadComponent(const Value&, const std::type_info&) override { throw std::logic_error("writer cannot read"); }
  std::shared_ptr<void> ReadAsset(const Value&, const std::type_info&) override { throw std::logic_error("writer cannot read"); }

 private:
  const AssetDatabase* _db;
};

// --- The database ------------------------------------------------------------------------

AssetDatabase::AssetDatabase(World& world, std::filesystem::path root)
    : _world(&world), _root(std::move(root)), _deferred(std::make_shared<DeferredTemplates>(this)) {}

AssetDatabase::~AssetDatabase() { _deferred->Detach(); }

// Must run with the session's lists complete and affects nothing outside them. Paths already gone
// from the maps are skipped, and a path listed twice does no harm.
void AssetDatabase::Rollback(Session& s) {
  for (auto& p : s.newConfigs) {
    auto it = _configs.find(p);
    if (it == _configs.end()) continue;
    // The address map goes first: its key is read from the entry that the next line destroys. The
    // templates below follow the same order.
    _configPaths.erase(it->second.asset.get());
    _configs.erase(it);
  }
  for (auto& p : s.newTemplates) {
    auto it = _templates.find(p);
    if (it == _templates.end()) continue;
    if (GameObject* r = it->second.root.Raw()) _templatePaths.erase(r);
    _templates.erase(it);
  }
  std::vector<GameObject*> roots;
  for (auto& h : s.createdRoots)
    if (GameObject* g = h.Get()) roots.push_back(g);
  _world->DestroyImmediate(roots);
}

// Runs one top-level load; collects what it reports and undoes everything on any problem.
template <class F>
void AssetDatabase::RunSession(std::string_view file, F&& body) {
  // Tested before anything changes, so the load in progress is not disturbed by the refused one.
  // Files loaded on behalf of a reference use the "In" functions, which join the running session
  // instead of opening another.
  if (_session) throw std::logic_error("asset loads do not nest: load '" + std::string(file) + "' after the current load");
  Session s;
  _session = &s;
  try {
    // The handlers turn whatever the body throws into problems of this session. FileHasErrors adds
    // none, because the code that throws it has already recorded the cause; its handler has to
    // stand before the one for FieldError, its base.
    body(s);
  } catch (FileHasErrors&) {
  } catch (FieldError& e) {
    s.Add(std::string(file), e.Path(), e.what());
  } catch (AssetError& e) {
    for (auto& p : e.Problems()) s.Add(p.file, p.path, p.message);
  } catch (std::exception& e) {
    s.Add(std::string(file), "", e.what());
  }
  // The session is a local variable, so the pointer is cleared before the rollback and the throw.
  // Left set, it would dangle and make the next load fail as nested.
  _session = nullptr;
  if (!s.problems.empty()) {
    Rollback(s);
    throw AssetError(s.problems);
  }
}

namespace {
// Runs before a session is opened, so there is nothing to undo. It turns the invalid_argument of a
// malformed path into the AssetError that callers of a load have to handle anyway.
std::string NormalizeOrThrow(std::string_view path) {
  try {
    return NormalizeAssetPath(path);
  } catch (const std::invalid_argument& e) {
    throw AssetError(std::string(path), "", e.what());
  }
}
}  // namespace

// Needs a running session. A file with bad syntax is at fault itself: the problem is recorded
// under its own path and the file marked as failed. A file that cannot be found or read is the
// fault of whoever named it, so that leaves as a plain FieldError.
Value AssetDatabase::ReadFile(const std::string& path) {
  std::filesystem::path file;
  try {
    file = ResolveAssetPath(_root, path);
  } catch (const std::invalid_argument& e) {
    throw FieldError("", e.what());
  }
  try {
    return ReadJsonFile(file);
  } catch (const JsonSyntaxError& e) {
    _session->Add(path, "", e.what());
    _session->failed.insert(path);
    throw FileHasErrors(path);
  } catch (const std::runtime_error& e) {
    throw FieldError("", e.what());
  }
}

std::shared_ptr<void> AssetDatabase::LoadConfig(std::string_view path, const std::type_info& type) {
  const std::string p = NormalizeOrThrow(path);
  std::shared_ptr<void> out;
  RunSession(p, [&](Session&) { out = LoadConfigIn(p, type); });
  return out;
}

// Passing void accepts any type of asset. A base view shares ownership with the asset while
// pointing at its base part, so holding that pointer keeps the whole asset alive.
std::shared_ptr<void> AssetDatabase::LoadConfigIn(const std::string& path, const std::type_info& type) {
  const ConfigEntry& e = LoadConfigEntry(path);
  if (type == typeid(void) || e.info->type == std::type_index(type)) return e.asset;
  // A reference typed by a base the asset's type declares: the same asset, seen as that base.
  if (const BaseView* base = e.info->FindBase(type)) return std::shared_ptr<void>(e.asset, base->cast(e.asset.get()));
  throw FieldError("", "expected a " + TypeNameOf(type) + " asset, the file holds a " + e.typeName);
}

const AssetDatabase::ConfigEntry& AssetDatabase::LoadConfigEntry(const std::string& path) {
  Session& s = *_session;
  // Has to come before the lookup: the entry of a faulty file stays in the map until the rollback,
  // and would otherwise be handed out as if it were whole.
  if (s.failed.count(path)) throw FileHasErrors(path);
  if (auto it = _configs.find(path); it != _configs.end()) return it->second;
  const Value doc = ReadFile(path);
  // Always throws, which is why the code after each check can use the pointer just tested. It is
  // for faults that leave nothing to read; smaller ones are added with s.Add and reading goes on,
  // so one load reports as many as it can.
  auto fail = [&](const std::string& jpath, const std::string& msg) {
    s.Add(path, jpath, msg);
    s.failed.insert(path);
    throw FileHasErrors(path);
  };
  if (!doc.IsMap())
    fail("", std::string("expected a configuration asset {\"type\": ..., \"fields\": {...}}, got ") + doc.KindName());
  const Value* typeValue = doc.Find("type");
  if (!typeValue) fail("", "expected a configuration asset {\"type\": ..., \"fields\": {...}}: \"type\" is missing");
  if (!typeValue->IsString()) fail("type", std::string("expected a type name, got ") + typeValue->KindName());
  const std::string& typeName = typeValue->AsString();
  const TypeInfo* info = TypeRegistry::Instance().Find(typeName);
  if (!info) fail("type", "unknown configuration asset type " + QuoteHead(typeName) + Suggest(typeName, false));
  if (info->createComponent || !info->createAsset) fail("type", "'" + typeName + "' is not a configuration asset type");

  const std::size_t before = s.CountFor(path);
  for (auto& [k, v] : doc.AsMap())
    if (k != "type" && k != "fields") s.Add(path, k, "unknown key of a configuration asset (keys: type, fields)");

  // Cached before its fields are read, so assets that refer to each other resolve.
  ConfigEntry& e = _configs[path];
  // The entry is used again after the field reads, which may load more files into the same map, so
  // the container has to keep references to its elements valid on insertion.
  e.asset = info->createAsset();
  e.info = info;
  e.typeName = typeName;
  // Lets PathOfConfig find the file from the asset's address when something that points at it is
  // written.
  _configPaths[e.asset.get()] = path;
  s.newConfigs.push_back(path);

  if (const Value* fields = doc.Find("fields")) {
    Loader loader(*this, nullptr);
    if (!fields->IsMap()) {
      s.Add(path, "fields", std::string("expected an object of fields, got ") + fields->KindName());
    } else {
      for (auto& [name, fv] : fields->AsMap()) {
        // An unknown field or a bad value costs only itself: the loop goes on with the next one.
        const FieldInfo* f = info->FindField(name);
        if (!f) {
          std::string known;
          for (auto& k : info->fields) known += (known.empty() ? "" : ", ") + k.name;
          s.Add(path, JoinPath("fields", name),
                "unknown field of " + typeName + (known.empty() ? " (it has no fields)" : " (fields: " + known + ")"));
          continue;
        }
        try {
          // May load other files, and these may ask for this very path again. They then get the
          // unfinished entry from the map, which is enough to store a pointer.
          f->read(e.asset.get(), fv, loader);
        } catch (FieldError& err) {
          // Names the place in full: an error at "threshold" inside the field "limits" is reported
          // at "fields/limits/threshold".
          s.Add(path, JoinPath(JoinPath("fields", name), err.Path()), err.what());
        }
      }
    }
  }
  if (s.CountFor(path) > before) {
    s.failed.insert(path);
    throw FileHasErrors(path);
  }
  return e;
}

GameObject& AssetDatabase::LoadTemplate(std::string_view path) {
  const std::string p = NormalizeOrThrow(path);
  GameObject* out = nullptr;
  RunSession(p, [&](Session&) { out = LoadTemplateIn(p).root.Get(); });
  return *out;
}

AssetDatabase::TemplateEntry& AssetDatabase::LoadTemplateIn(const std::string& path) {
  Session& s = *_session;
  if (s.failed.count(path)) throw FileHasErrors(path);
  if (auto it = _templates.find(path); it != _templates.end()) {
    if (it->second.root) return it->second;  // possibly still reading its fields: fine for references
    if (s.building.count(path)) throw FieldError("", "it contains a copy of itself, directly or through what it refers to");
    // Someone destroyed the template: load it again.
    _templatePaths.erase(it->second.root.Raw());
    _templates.erase(it);
  }
  const Value doc = ReadFile(path);
  const std::size_t before = s.CountFor(path);
  TemplateEntry& e = _templates[path];
  s.newTemplates.push_back(path);
  // Stays marked until the fields are read as well, not just the objects. References are satisfied
  // with a root by then, but MakeInstance uses this mark to refuse copying a template whose values
  // are incomplete.
  s.building.insert(path);
  try {
    BuildHierarchy(path, doc, Build::Template, 0, nullptr, &e);
  } catch (...) {
    // The session goes on after a nested failure, so the mark has to go here too, or a later
    // request would be taken for a template containing itself.
    s.building.erase(path);
    throw;
  }
  s.building.erase(path);
  if (s.CountFor(path) > before || !e.root) {
    s.failed.insert(path);
    throw FileHasErrors(path);
  }
  return e;
}

// Scenes are not cached: each call reads the file and makes new objects. The roots stay inactive
// throughout the load, so a scene that fails is removed without having been woken.
std::vector<GameObject*> AssetDatabase::LoadSceneObjects(std::string_view path, std::int32_t sceneId) {
  const std::string p = NormalizeOrThrow(path);
  std::vector<GameObject*> roots;
  std::vector<bool> active;
  RunSession(p, [&](Session& s) {
    const Value doc = ReadFile(p);
    roots = BuildHierarchy(p, doc, Build::Scene, sceneId, &active, nullptr);
    // Covers the scene's own problems only. Those recorded for other files fail the load as well,
    // because RunSession looks at the whole list.
    if (s.CountFor(p) > 0) throw FileHasErrors(p);
  });
  std::vector<GameObject*> wake;
  for (std::size_t i = 0; i < roots.size(); ++i)
    if (active[i]) wake.push_back(roots[i]);
  // Placed after the session has ended, so code that runs on waking can load assets itself without
  // being refused as a nested load. Roots the file marks inactive are returned but not woken.
  _world->ActivateTogether(wake);
  return roots;
}

// Chooses by content first: a "type" key means a configuration asset. Otherwise a path under
// "scenes/" is a scene and the rest are templates. Configurations and templates that pass stay
// loaded, as after a normal load; only the scene's objects are destroyed.
void AssetDatabase::CheckFile(std::string_view path) {
  const std::string p = NormalizeOrThrow(path);
  std::vector<GameObject*> staged;
  RunSession(p, [&](Session& s) {
    const Value doc = ReadFile(p);
    if (doc.IsMap() && doc.Find("type")) {
      LoadConfigEntry(p);
    } else if (p.rfind("scenes/", 0) == 0) {
      std::vector<bool> active;
      staged = BuildHierarchy(p, doc, Build::Scene, World::kPersistentScene - 1, &active, nullptr);
      if (s.CountFor(p) > 0) throw FileHasErrors(p);
    } else {
      LoadTemplateIn(p);
    }
  });
  // Nothing of a checked scene is kept or run.
  _world->DestroyImmediate(staged);
}

// Expects the path value to be a string, which StartObject has tested. With a parent the copy goes
// straight under it. Without one it needs a temporary holder, and the output flag is set only in
// that case.
GameObject& AssetDatabase::MakeInstance(const Value& templatePath, GameObject* parent, bool asTemplate, std::int32_t sceneId,
                                        bool* wasActive) {
  std::string path;
  try {
    path = NormalizeAssetPath(templatePath.AsString());
  } catch (const std::invalid_argument& e) {
    throw FieldError("", e.what());
  }
  GameObject* original = nullptr;
  try {
    // A returned root is not yet enough for a copy: the entry may still be reading its fields, and
    // copying it then would freeze half-set values. Hence the test that follows.
    original = LoadTemplateIn(path).root.Get();
    // A copy needs the whole template, fields included.
    if (_session->building.count(path)) throw FieldError("", "it contains a copy of itself, directly or through what it refers to");
  } catch (FileHasErrors&) {
    throw;
  } catch (FieldError& e) {
    throw FieldError("", "template '" + path + "': " + e.what());
  }
  // The copy is made under an object that never runs (a template, or an inactive object),
  // so nothing in it is created before the whole file resolved.
  if (parent) return _world->Instantiate(*original, parent->transform());
  GameObject& holder = asTemplate ? _world->CreateTemplate("loading") : _world->CreateObject("loading");
  if (!asTemplate) {
    holder.SetSceneId(sceneId);
    holder.SetActive(false);
  }
  GameObject& copy = _world->Instantiate(*original, holder.transform());
  // Has to be read before the next step switches the copy off; the caller needs it to know whether
  // this root is to be woken with the scene.
  if (wasActive) *wasActive = copy.ActiveSelf();
  if (!asTemplate) copy.SetActive(false);  // wakes with the rest of the scene
  // The copy must be inactive before it leaves the holder, or it would start to run in a scene
  // that is not resolved yet, and it must leave before the holder is destroyed, or it would go
  // with it.
  copy.transform().SetParent(nullptr, false);
  _world->DestroyImmediate(holder);
  return copy;
}

// Reads the objects of a template or scene file, in file order, with a stack of its own rather
// than by recursion; the JSON path of an object is only spelled out for a problem, so deep
// `children` cost neither stack nor memory beyond the objects themselves. Fields are read once
// every object and id of the file exists, so references within it resolve.
class AssetDatabase::HierarchyReader {
 public:
  // Needs a running session, and keeps references to it and to the file name, so both have to
  // outlive the reader. The list of active flags is null for templates.
  HierarchyReader(AssetDatabase& db, const std::string& file, Build kind, std::int32_t sceneId, std::vector<bool>* rootActive)
      : _db(db), _s(*db._session), _file(file), _kind(kind), _sceneId(sceneId), _rootActive(rootActive), _loader(db, &_ids) {}

  // Makes every object and component of the document; false when it holds no object list.
  bool ReadDocument(const Value& doc) {
    if (!doc.IsMap() || !doc.Find("objects")) {
      Problem("", std::string("expected {\"objects\": [...]}") +
                      (doc.IsMap() ? ": \"objects\" is missing" : std::string(", got ") + doc.KindName()));
      return false;
    }
    for (auto& [k, e] : doc.AsMap())
      if (k != "objects") Problem(k, "unknown key (a template or scene file holds only \"objects\")");
    const Value& objects = *doc.Find("objects");
    if (!objects.IsArray()) {
      Problem("objects", std::string("expected an array of objects, got ") + objects.KindName());
      return false;
    }
    // Reported, yet the objects are still read, so their own problems show up in the same load.
    if (_kind == Build::Template && objects.AsArray().size() != 1)
      Problem("objects", "a template holds exactly one root object, this file has " + std::to_string(objects.AsArray().size()));
    for (std::size_t i = 0; i < objects.AsArray().size(); ++i)
      ReadRoot(objects.AsArray()[i], PathNode::Make(nullptr, "objects/" + std::to_string(i)));
    return true;
  }

  // Reads the fields of every component made, now that every object and id exists.
  void ResolveFields() {
    // Works through the queue in the order the components and "set" entries were read. The queue
    // points into the parsed document, which therefore has to live until this is done.
    for (auto& p : _pending) {
      if (!p.fields->IsMap()) {
        Problem(p.path->Text(), std::string("expected an object of fields, got ") + p.fields->KindName());
        continue;
      }
      void* obj = dynamic_cast<void*>(p.component);  // the most derived object, which the field list describes
      for (auto& [name, fv] : p.fields->AsMap()) {
        const FieldInfo* f = p.info->FindField(name);
        const auto fp = [&p, &field = name] { return JoinPath(p.path->Text(), field); };
        if (!f) {
          std::string known;
          for (auto& k : p.info->fields) known += (known.empty() ? "" : ", ") + k.name;
          Problem(fp(), "unknown field of " + TypeNameOf(typeid(*p.component)) +
                            (known.empty() ? " (it has no fields)" : " (fields: " + known + ")"));
          continue;
        }
        try {
          // May load further files through the loader, in the same session, while the rest of this
          // queue waits.
          f->read(obj, fv, _loader);
        } catch (FieldError& err) {
          Problem(JoinPath(fp(), err.Path()), err.what());
        }
      }
    }
  }

  std::vector<GameObject*>& Roots() { return _roots; }
  const Loader::Ids& Ids() const { return _ids; }

 private:
  // One component whose fields wait for the second pass. The fields point into the caller's
  // document; nothing is copied.
  struct Pending {
    Component* component;
    const TypeInfo* info;
    const Value* fields;
    PathNode::Ptr path;
  };
  // The reading position in one object, standing in for a stack frame of a recursive reader. The
  // instance flag records that the object is a template copy, which is what permits "set".
  struct Frame {
    const Value* v;
    GameObject* g;
    GameObject* parent;
    bool instance;
    PathNode::Ptr node;
    std::size_t key = 0;    // the next key of the object to read
    std::size_t child = 0;  // the next element of "children" while at that key
  };

  void Problem(const std::string& path, const std::string& msg) { _s.Add(_file, path, msg); }

  // `where` makes the JSON path: only needed when there is a problem to report.
  template <class Where>
  void TakeId(const Value& v, Where&& where, Object* o) {
    if (!v.IsInt()) return Problem(where(), std::string("expected an integer id, got ") + v.KindName());
    // The insertion does not replace, so on a duplicate the first holder keeps the id and
    // references go on resolving to it while the rest of the file is checked.
    if (!_ids.emplace(v.AsInt(), o).second) Problem(where(), "id " + std::to_string(v.AsInt()) + " is used twice in this file");
  }

  // Keys are read in file order; an object's children are made where its "children" stands.
  void ReadRoot(const Value& root, PathNode::Ptr node) {
    StartObject(root, nullptr, std::move(node));
    // Each turn handles one key or starts one child of the topmost object. With the keys name and
    // children [A, B]: name is read, A is pushed and finished, then B, then the key after children
    // is reached and the object is popped. A root that is not a map pushes nothing, so the loop
    // ends at once.
    while (!_stack.empty()) {
      Frame& f = _stack.back();
      const Value::Map& m = f.v->AsMap();
      if (f.key == m.size()) {
        _stack.pop_back();
        continue;
      }
      const auto& [k, e] = m[f.key];
      if (k == "children" && e.IsArray()) {
        if (f.child < e.AsArray().size()) {
          // The index moves on before the child is started, so when this object is on top again it
          // continues with the next one.
          const std::size_t i = f.child++;
          GameObject* parent = f.g;
          PathNode::Ptr childNode = PathNode::Make(f.node, "children/" + std::to_string(i));
          StartObject(e.AsArray()[i], parent, std::move(childNode));  // may grow the stack: f is not used after
        } else {
          ++f.key;
        }
        continue;
      }
      ReadKey(f, k, e);
      // Reading a key never pushes an object, so the top is still the same frame.
      ++_stack.back().key;
    }
  }

  // Makes the object (or the copy of its template); pushes it to have its keys read.
  void StartObject(const Value& v, GameObject* parent, PathNode::Ptr node) {
    // An element that is not a map is reported and skipped with no object made. Other faults below
    // still produce one, so that everything under it can be checked.
    if (!v.IsMap())
      return Problem(node->Text(), std::string("expected an object {\"name\": ..., \"components\": [...]}, got ") + v.KindName());
    std::string name = "GameObject";
    if (const Value* n = v.Find("name")) {
      if (n->IsString())
        name = n->AsString();
      else
        Problem(JoinPath(node->Text(), "name"), std::string("expected a string, got ") + n->KindName());
    }
    GameObject* instance = nullptr;
    bool instanceActive = true;
    if (const Value* tv = v.Find("template")) {
      const std::string tp = JoinPath(node->Text(), "template");
      if (!tv->IsString()) {
        Problem(tp, std::string("expected a template path, got ") + tv->KindName());
      } else {
        try {
          instance = &_db.MakeInstance(*tv, parent, _kind == Build::Template, _sceneId, &instanceActive);
          // Only a name given in the file replaces the one the copy brought from its template.
          if (v.Find("name")) instance->SetName(name);
        } catch (FileHasErrors&) {
          Problem(tp, "template '" + tv->AsString() + "' has errors (reported for that file)");
        } catch (FieldError& err) {
          Problem(tp, err.what());
        }
      }
    }
    Transform* pt = parent ? &parent->transform() : nullptr;
    // If the template was faulty, a plain object takes its place. The load will fail anyway, but
    // the keys and children of this object still get read and their problems reported.
    GameObject& g = instance                   ? *instance
                    : _kind == Build::Template ? _db._world->CreateTemplate(name, pt)
                                               : _db._world->CreateObject(name, pt);
    if (!parent) {
      // Recorded as soon as the root exists, so a later exception finds it in the rollback.
      // Children need no entry, as they go with their root.
      _s.createdRoots.emplace_back(&g);
      _roots.push_back(&g);
      // Starts from the state the template's root had, or true for a plain object; an "active" key
      // in the file overrides it in ReadKey.
      if (_rootActive) _rootActive->push_back(instanceActive);
      if (_kind == Build::Scene) {
        g.SetSceneId(_sceneId);
        g.SetActive(false);  // until the whole scene resolved
      }
    }
    _stack.push_back({&v, &g, parent, instance != nullptr, std::move(node)});
  }

  // The keys "name" and "template" are accepted without action because StartObject has used them
  // already, before any key is read and wherever they stand in the file. A bad value is reported
  // under its key and does not stop the ones after it.
  void ReadKey(const Frame& f, const std::string& k, const Value& e) {
    GameObject& g = *f.g;
    const auto kp = [&f, &k] { return JoinPath(f.node->Text(), k); };
    try {
      if (k == "id") {
        TakeId(e, kp, &g);
      } else if (k == "name" || k == "template") {
      } else if (k == "set") {
        ReadSet(f, e, kp());
      } else if (k == "active") {
        if (!e.IsBool()) {
          Problem(kp(), std::string("expected a boolean, got ") + e.KindName());
        } else if (!f.parent && _kind == Build::Scene) {
          // A scene root has to stay inactive until the whole file has resolved, so its flag is
          // only noted for LoadSceneObjects. The last element is this root's, since each root is
          // read to its end before the next begins.
          _rootActive->back() = e.AsBool();
        } else {
          g.SetActive(e.AsBool());
        }
      } else if (k == "layer") {
        // Tested on the wide integer before it is narrowed, so a huge number cannot wrap into the
        // valid range. 31 passes, 32 is refused.
        if (!e.IsInt() || e.AsInt() < 0 || e.AsInt() > 31)
          Problem(kp(),
                  std::string("expected a layer number 0..31, got ") + (e.IsInt() ? std::to_string(e.AsInt()) : e.KindName()));
        else
          g.SetLayer(static_cast<std::int32_t>(e.AsInt()));
      } else if (k == "position") {
        glm::vec3 p;
        // Reads into a local first: if the value is malformed this throws, and the transform keeps
        // what it had.
        FieldTraits<glm::vec3>::Read(e, p, _loader);
        g.transform().SetLocalPosition(p);
      } else if (k == "rotation") {
        glm::quat q;
        FieldTraits<glm::quat>::Read(e, q, _loader);
        g.transform().SetLocalRotation(q);
      } else if (k == "scale") {
        glm::vec3 sc;
        FieldTraits<glm::vec3>::Read(e, sc, _loader);
        g.transform().SetLocalScale(sc);
      } else if (k == "components") {
        if (!e.IsArray()) {
          Problem(kp(), std::string("expected an array of components, got ") + e.KindName());
        } else {
          for (std::size_t i = 0; i < e.AsArray().size(); ++i)
            ReadComponent(e.AsArray()[i], g, PathNode::Make(f.node, "components/" + std::to_string(i)));
        }
      } else if (k == "children") {
        // Reached only when "children" is not an array; arrays are taken by the loop in ReadRoot
        // and do not come here.
        Problem(kp(), std::string("expected an array of objects, got ") + e.KindName());
      } else {
        Problem(kp(), std::string("unknown key of an object (keys: ") + kObjectKeys + ")");
      }
    } catch (FieldError& err) {
      Problem(JoinPath(kp(), err.Path()), err.what());
    }
  }

  // Fields of the copied template's components, by component type, read with the others.
  void ReadSet(const Frame& f, const Value& e, const std::string& path) {
    // Needs a copy that was really made: if the template failed to load, the object is a plain one
    // and "set" is reported as well.
    if (!f.instance) return Problem(path, "\"set\" changes fields of a template copy; this object has no \"template\"");
    if (!e.IsMap()) return Problem(path, std::string("expected {\"ComponentType\": {fields...}}, got ") + e.KindName());
    for (auto& [typeName, fields] : e.AsMap()) {
      Component* target = nullptr;
      // Looks at the copy's root only, and the first component of the named type wins; a second
      // one of that type, or one on a child, cannot be reached by "set".
      for (Component* c : f.g->GetComponents<Component>())
        if (TypeNameOf(typeid(*c)) == typeName) {
          target = c;
          break;
        }
      if (!target) {
        Problem(JoinPath(path, typeName), "the copy of the template has no " + typeName + " component on its root");
        continue;
      }
      _pending.push_back({target, TypeRegistry::Instance().Find(std::type_index(typeid(*target))), &fields,
                          PathNode::Make(f.node, "set/" + typeName)});
    }
  }

  void ReadComponent(const Value& v, GameObject& g, const PathNode::Ptr& node) {
    const std::string path = node->Text();
    if (!v.IsMap())
      return Problem(path, std::string("expected a component {\"type\": ..., \"fields\": {...}}, got ") + v.KindName());
    const Value* type = v.Find("type");
    if (!type) return Problem(path, "expected a component {\"type\": ..., \"fields\": {...}}: \"type\" is missing");
    if (!type->IsString())
      return Problem(JoinPath(path, "type"), std::string("expected a component type name, got ") + type->KindName());
    const TypeInfo* info = TypeRegistry::Instance().Find(type->AsString());
    if (!info)
      return Problem(JoinPath(path, "type"),
                     "unknown component type " + QuoteHead(type->AsString()) + Suggest(type->AsString(), true));
    if (!info->createComponent) return Problem(JoinPath(path, "type"), "'" + type->AsString() + "' is not a component type");
    // Owned here until it is added to the object, so "enabled" is applied first and the component
    // is attached in its final state.
    std::unique_ptr<Component> made = info->createComponent();
    const Value* fields = nullptr;
    for (auto& [k, e] : v.AsMap()) {
      if (k == "enabled") {
        if (!e.IsBool())
          Problem(JoinPath(path, k), std::string("expected a boolean, got ") + e.KindName());
        else
          made->SetEnabled(e.AsBool());
      } else if (k == "fields") {
        fields = &e;
      } else if (k != "type" && k != "id") {
        Problem(JoinPath(path, k), std::string("unknown key of a component (keys: ") + kComponentKeys + ")");
      }
    }
    Component& c = g.AddComponent(std::move(made));
    if (const Value* id = v.Find("id"))
      TakeId(
          *id, [&] { return JoinPath(path, "id"); }, &c);
    // Queued and not read now, because its values may refer to ids that stand further down in the
    // file.
    if (fields) _pending.push_back({&c, info, fields, PathNode::Make(node, "fields")});
  }

  AssetDatabase& _db;
  Session& _s;
  const std::string& _file;
  const Build _kind;
  const std::int32_t _sceneId;
  std::vector<bool>* const _rootActive;
  Loader::Ids _ids;
  Loader _loader;  // after _ids, which it reads
  std::vector<Pending> _pending;
  std::vector<GameObject*> _roots;
  std::vector<Frame> _stack;
};

// For a template the entry is filled between the two passes. From then on LoadTemplateIn returns
// it, so if a field of A loads B and B refers back to A, that reference gets A's root instead of
// starting A again.
std::vector<GameObject*> AssetDatabase::BuildHierarchy(const std::string& file, const Value& doc, Build kind, std::int32_t sceneId,
                                                       std::vector<bool>* rootActive, TemplateEntry* entry) {
  HierarchyReader reader(*this, file, kind, sceneId, rootActive);
  if (!reader.ReadDocument(doc)) return std::move(reader.Roots());
  std::vector<GameObject*>& roots = reader.Roots();
  if (entry && !roots.empty()) {
    entry->root = roots.front();
    // Ids become handles here, as the entry lives on after the load and objects of the template
    // may be destroyed in the meantime.
    for (auto& [id, o] : reader.Ids()) entry->ids.emplace(id, Handle<Object>(o));
    _templatePaths[roots.front()] = file;
  }
  reader.ResolveFields();
  return std::move(roots);
}

// --- Queries -------------------------------------------------------------------------------

bool AssetDatabase::IsLoaded(std::string_view path) const {
  // A malformed path is answered with false, not with an exception. A template whose root was
  // destroyed counts as not loaded, although its entry may still be in the map.
  std::string p;
  try {
    p = NormalizeAssetPath(path);
  } catch (const std::invalid_argument&) {
    return false;
  }
  if (_configs.count(p)) return true;
  auto it = _templates.find(p);
  return it != _templates.end() && it->second.root;
}

const std::string* AssetDatabase::PathOf(const GameObject& templateRoot) const {
  auto it = _templatePaths.find(&templateRoot);
  if (it == _templatePaths.end()) return nullptr;
  auto t = _templates.find(it->second);
  // The address alone does not prove it: a destroyed template leaves its key behind, and a new
  // object may get the same address. The entry's handle has to lead to this very object.
  return (t != _templates.end() && t->second.root.Get() == &templateRoot) ? &it->second : nullptr;
}

const std::string* AssetDatabase::PathOfConfig(const void* asset) const {
  if (auto it = _configPaths.find(asset); it != _configPaths.end()) return &it->second;
  // Held through a base class: its address may differ from the asset's own.
  for (auto& [path, e] : _configs)
    for (const BaseView& b : e.info->bases)
      if (b.cast(e.asset.get()) == asset) return &path;
  return nullptr;
}

// Climbs to the top of the hierarchy and asks whether that root came from a file. The path is
// written only when an entry is returned, so the caller must pass a valid pointer and may read it
// only then.
const AssetDatabase::TemplateEntry* AssetDatabase::TemplateOf(const GameObject& o, std::string* path) const {
  if (!o.IsTemplate()) return nullptr;
  const Transform* t = &o.transform();
  while (t->Parent()) t = t->Parent();
  const std::string* p = PathOf(t->gameObject());
  if (!p) return nullptr;
  *path = *p;
  // Cannot miss: PathOf answers only when the entry is in this map.
  return &_templates.at(*p);
}

// --- Writing -------------------------------------------------------------------------------

Value AssetDatabase::WriteHierarchy(const std::vector<const GameObject*>& roots) const {
  Writer w(this);
  std::int64_t next = 1;
  std::function<void(const GameObject&)> number = [&](const GameObject& g) {
    // An object comes first, then its components, then its children depth first. A root with two
    // components and one child gives root 1, components 2 and 3, child 4.
    w.ids[&g] = next++;
    for (Component* c : g.GetComponents<Component>()) w.ids[c] = next++;
    for (Transform* child : g.transform().Children()) number(child->gameObject());
  };
  for (const GameObject* r : roots) number(*r);

  std::function<Value(const GameObject&)> write = [&](const GameObject& g) {
    Value o;
    o["id"] = w.ids.at(&g);
    o["name"] = g.Name();
    // What a file leaves out reads as the default: leave the defaults out.
    const Transform& t = g.transform();
    // Active, layer 0, position 0, no rotation and scale 1 are the defaults left out here.
    // Comparison is exact, so a value that is off by a rounding error is written.
    if (!g.ActiveSelf()) o["active"] = false;
    if (g.Layer() != 0) o["layer"] = g.Layer();
    if (t.LocalPosition() != glm::vec3(0)) o["position"] = FieldTraits<glm::vec3>::Write(t.LocalPosition(), w);
    if (t.LocalRotation() != glm::quat(1, 0, 0, 0)) o["rotation"] = FieldTraits<glm::quat>::Write(t.LocalRotation(), w);
    if (t.LocalScale() != glm::vec3(1)) o["scale"] = FieldTraits<glm::vec3>::Write(t.LocalScale(), w);
    Value::Array comps;
    for (Component* c : g.GetComponents<Component>()) {
      const TypeInfo* info = TypeRegistry::Instance().Find(std::type_index(typeid(*c)));
      if (!info)
        throw std::invalid_argument("component type " + TypeNameOf(typeid(*c)) + " on '" + g.Name() + "' is not registered");
      Value cv;
      cv["type"] = TypeNameOf(typeid(*c));
      cv["id"] = w.ids.at(c);
      if (!c->Enabled()) cv["enabled"] = false;
      try {
        // The cast to void yields the start of the most derived object, which is what the field
        // list of the exact type expects; a plain Component pointer might point elsewhere inside
        // it.
        cv["fields"] = WriteFields(*info, dynamic_cast<const void*>(c), w);
      } catch (FieldError& e) {
        // A reference that cannot be expressed in a file leaves as an invalid_argument naming the
        // object, the component type and the field, because the caller has no asset path to attach
        // it to.
        throw std::invalid_argument("'" + g.Name() + "' " + cv["type"].AsString() + ": " + e.Path() + ": " + e.what());
      }
      comps.push_back(std::move(cv));
    }
    if (!comps.empty()) o["components"] = std::move(comps);
    Value::Array children;
    for (Transform* child : g.transform().Children()) children.push_back(write(child->gameObject()));
    if (!children.empty()) o["children"] = std::move(children);
    return o;
  };
  Value::Array objects;
  for (const GameObject* r : roots) objects.push_back(write(*r));
  return Value::Map{{"objects", std::move(objects)}};
}

// The address must be that of an object of exactly the given type, since the field list found for
// the type is applied to it unchecked. An unregistered type throws before anything is written.
Value AssetDatabase::WriteConfig(const void* asset, const std::type_info& type) const {
  const TypeInfo* info = TypeRegistry::Instance().Find(std::type_index(type));
  const std::string* name = TypeRegistry::Instance().NameOf(std::type_index(type));
  if (!info || !name) throw std::invalid_argument("configuration asset type " + TypeNameOf(type) + " is not registered");
  Writer w(this);
  try {
    return Value::Map{{"type", *name}, {"fields", WriteFields(*info, asset, w)}};
  } catch (FieldError& e) {
    throw std::invalid_argument(*name + ": " + e.Path() + ": " + e.what());
  }
}

}  // namespace engine
