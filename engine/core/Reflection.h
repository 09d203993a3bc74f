#pragma once
// Configured fields of components, configuration assets and plain data structs.
//
// A type lists its fields once, in a static Describe function next to the class:
//
//   static void Describe(engine::TypeBuilder<Player>& t) {
//     t.Base<GunKeeper>().Field("_config", &Player::_config).Field("speed", &Player::speed);
//   }
//
// That one list drives copying of objects (references into the copied hierarchy follow the
// copy), reading and writing of asset data, and the validation messages.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/EnumValues.h"
#include "engine/core/Object.h"
#include "engine/core/Value.h"

namespace engine {

class GameObject;
class Component;

// A field could not be read: `path` says where, the message what was expected.
class FieldError : public std::runtime_error {
 public:
  FieldError(std::string path, const std::string& what) : std::runtime_error(what), _path(std::move(path)) {}
  const std::string& Path() const { return _path; }
  void Prefix(const std::string& p) { _path = _path.empty() ? p : p + "/" + _path; }

 private:
  std::string _path;
};

// Loads a template when a deferred reference to it is first followed (the asset layer
// implements it). Check validates a reference as it is read, without loading the file.
class TemplateLoader {
 public:
  virtual ~TemplateLoader() = default;
  // {"asset": path, "component": name} (the component optional): the normalised path and the
  // name. Throws FieldError for another form or a file that is not there.
  virtual void Check(const Value& v, std::string& path, std::string& component) = 0;
  // The component on the root of the template at `path`, loaded if it is not yet. Throws
  // (the asset layer's error, naming the file and field) when the file does not load.
  virtual Component* Load(const std::string& path, const std::string& component, const std::type_info& type) = 0;
};

// Resolves references while fields are read or written (the asset layer implements it).
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Where deferred references load from; none: they resolve as they are read.
  virtual std::shared_ptr<TemplateLoader> Deferred() { return nullptr; }
  virtual Value WriteObject(const GameObject* o) = 0;
  virtual GameObject* ReadObject(const Value& v) = 0;
  virtual Value WriteComponent(const Component* c) = 0;
  virtual Component* ReadComponent(const Value& v, const std::type_info& type) = 0;
  virtual Value WriteAsset(const void* asset, const std::type_info& type) = 0;
  virtual std::shared_ptr<void> ReadAsset(const Value& v, const std::type_info& type) = 0;
};

// Maps objects of a copied hierarchy to their copies; others map to themselves.
class Remap {
 public:
  virtual ~Remap() = default;
  virtual Object* Map(Object* original) const = 0;
};

template <class S>
class TypeBuilder;

struct FieldInfo {
  std::string name;
  std::type_index type;
  std::function<void(void* dst, const void* src, const Remap&)> copy;
  std::function<Value(const void* obj, FieldContext&)> write;
  std::function<void(void* obj, const Value&, FieldContext&)> read;
};

// A base class a configuration asset can be referred to by (a list of injectable assets):
// how to see the asset as one.
struct BaseView {
  std::type_index type;
  void* (*cast)(void* asset);
};

struct TypeInfo {
  std::string name;
  std::type_index type{typeid(void)};
  std::vector<FieldInfo> fields;
  std::vector<BaseView> bases;
  std::function<std::unique_ptr<Component>()> createComponent;  // components only
  std::function<std::shared_ptr<void>()> createAsset;           // configuration assets

  const BaseView* FindBase(std::type_index base) const {
    for (auto& b : bases)
      if (b.type == base) return &b;
    return nullptr;
  }
  const FieldInfo* FindField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  void CopyFields(void* dst, const void* src, const Remap& remap) const {
    for (auto& f : fields) f.copy(dst, src, remap);
  }
};

template <class S>
concept Described = requires(TypeBuilder<S>& b) {
  S::Describe(b);
};

template <class S>
const TypeInfo& TypeInfoOf();

// --- Value conversion of field types -------------------------------------------------

template <class T, class = void>
struct FieldTraits;  // Write, Read, Copy

[[noreturn]] void ThrowExpected(const char* what, const Value& got);
[[noreturn]] void ThrowOutOfRange(std::int64_t min, std::uint64_t max, const Value& got);
[[noreturn]] void ThrowNotDeclared(const std::string& values, const Value& got);
// A number outside the range its field allows.
[[noreturn]] void ThrowNotInRange(double min, double max, const Value& got);
// A number that is not finite, or does not fit a single-precision float.
[[noreturn]] void ThrowFloatOutOfRange(bool single, const Value& got);
// An integral number beyond 64 bits, which the reader keeps as a floating-point value.
bool IsHugeInteger(const Value& v);

template <>
struct FieldTraits<bool> {
  static Value Write(const bool& v, FieldContext&) { return v; }
  static void Read(const Value& v, bool& out, FieldContext&) {
    if (!v.IsBool()) ThrowExpected("a boolean", v);
    out = v.AsBool();
  }
  static void Copy(bool& d, const bool& s, const Remap&) { d = s; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Value Write(const T& v, FieldContext&) { return static_cast<std::int64_t>(v); }
  static void Read(const Value& v, T& out, FieldContext&) {
    if (IsHugeInteger(v))
      ThrowOutOfRange(static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                      static_cast<std::uint64_t>(std::numeric_limits<T>::max()), v);
    if (!v.IsInt()) ThrowExpected("an integer", v);
    // Data must not wrap silently into a narrower field.
    const std::int64_t i = v.AsInt();
    bool fits;
    if constexpr (std::is_signed_v<T>)
      fits = i >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
             i <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
    else
      fits = i >= 0 && static_cast<std::uint64_t>(i) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (!fits)
      ThrowOutOfRange(static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                      static_cast<std::uint64_t>(std::numeric_limits<T>::max()), v);
    out = static_cast<T>(v.AsInt());
  }
  static void Copy(T& d, const T& s, const Remap&) { d = s; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static Value Write(const T& v, FieldContext&) { return static_cast<double>(v); }
  static void Read(const Value& v, T& out, FieldContext&) {
    if (!v.IsNumber()) ThrowExpected("a number", v);
    const double d = v.AsNumber();
    if (!std::isfinite(d) || (std::is_same_v<T, float> && std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())))
      ThrowFloatOutOfRange(std::is_same_v<T, float>, v);
    out = static_cast<T>(d);
  }
  static void Copy(T& d, const T& s, const Remap&) { d = s; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static Value Write(const T& v, FieldContext&) { return static_cast<std::int64_t>(v); }
  static void Read(const Value& v, T& out, FieldContext&) {
    if (IsHugeInteger(v)) ThrowNotDeclared(EnumValues<T>::Describe(), v);
    if (!v.IsInt()) ThrowExpected("an integer (enumeration value)", v);
    // Only what the code declares: anything else would wrap or match no case.
    if (!EnumValues<T>::Contains(v.AsInt())) ThrowNotDeclared(EnumValues<T>::Describe(), v);
    out = static_cast<T>(v.AsInt());
  }
  static void Copy(T& d, const T& s, const Remap&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
  static Value Write(const std::string& v, FieldContext&) { return v; }
  static void Read(const Value& v, std::string& out, FieldContext&) {
    if (!v.IsString()) ThrowExpected("a string", v);
    out = v.AsString();
  }
  static void Copy(std::string& d, const std::string& s, const Remap&) { d = s; }
};

template <int N, class Vec>
struct VecTraits {
  static Value Write(const Vec& v, FieldContext&) {
    Value::Array a;
    for (int i = 0; i < N; ++i) a.emplace_back(static_cast<double>(v[i]));
    return a;
  }
  static void Read(const Value& v, Vec& out, FieldContext& c) {
    static const std::string what = "an array of " + std::to_string(N) + " numbers";
    if (!v.IsArray() || v.AsArray().size() != N) ThrowExpected(what.c_str(), v);
    Vec r{};
    for (int i = 0; i < N; ++i) {
      // A bad element is reported at its own index.
      try {
        FieldTraits<float>::Read(v.AsArray()[static_cast<std::size_t>(i)], r[i], c);
      } catch (FieldError& e) {
        e.Prefix(std::to_string(i));
        throw;
      }
    }
    out = r;
  }
  static void Copy(Vec& d, const Vec& s, const Remap&) { d = s; }
};
template <>
struct FieldTraits<glm::vec2> : VecTraits<2, glm::vec2> {};
template <>
struct FieldTraits<glm::vec3> : VecTraits<3, glm::vec3> {};
template <>
struct FieldTraits<glm::vec4> : VecTraits<4, glm::vec4> {};

// Rotations are written as Euler degrees [x, y, z]; [x, y, z, w] quaternions are read too.
template <>
struct FieldTraits<glm::quat> {
  static Value Write(const glm::quat& q, FieldContext&);
  static void Read(const Value& v, glm::quat& out, FieldContext&);
  static void Copy(glm::quat& d, const glm::quat& s, const Remap&) { d = s; }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static Value Write(const std::vector<T>& v, FieldContext& c) {
    Value::Array a;
    a.reserve(v.size());
    for (auto& e : v) a.push_back(FieldTraits<T>::Write(e, c));
    return a;
  }
  static void Read(const Value& v, std::vector<T>& out, FieldContext& c) {
    if (!v.IsArray()) ThrowExpected("an array", v);
    std::vector<T> r(v.AsArray().size());
    for (std::size_t i = 0; i < r.size(); ++i) {
      try {
        if constexpr (std::is_same_v<T, bool>) {
          bool b{};
          FieldTraits<bool>::Read(v.AsArray()[i], b, c);
          r[i] = b;
        } else {
          FieldTraits<T>::Read(v.AsArray()[i], r[i], c);
        }
      } catch (FieldError& e) {
        e.Prefix(std::to_string(i));
        throw;
      }
    }
    out = std::move(r);
  }
  static void Copy(std::vector<T>& d, const std::vector<T>& s, const Remap& m) {
    if constexpr (std::is_same_v<T, bool>) {
      d = s;
    } else {
      d.resize(s.size());
      for (std::size_t i = 0; i < s.size(); ++i) FieldTraits<T>::Copy(d[i], s[i], m);
    }
  }
};

// References to objects and components: into the same file, or into a template asset.
template <class T>
struct FieldTraits<Handle<T>> {
  static Value Write(const Handle<T>& h, FieldContext& c) {
    if constexpr (std::is_same_v<T, GameObject>)
      return c.WriteObject(h.Get());
    else
      return c.WriteComponent(h.Get());
  }
  static void Read(const Value& v, Handle<T>& out, FieldContext& c) {
    if constexpr (std::is_same_v<T, GameObject>) {
      out = c.ReadObject(v);
    } else {
      Component* comp = c.ReadComponent(v, typeid(T));
      out = comp ? dynamic_cast<T*>(comp) : nullptr;
      if (comp && !out) throw FieldError("", std::string("the referenced component is not a ") + typeid(T).name());
    }
  }
  static void Copy(Handle<T>& d, const Handle<T>& s, const Remap& m) {
    T* p = s.Get();
    d = p ? static_cast<T*>(static_cast<Object*>(m.Map(static_cast<Object*>(p)))) : nullptr;
  }
};

// A reference to a component on a template file that loads the file when first followed,
// not when the field is read: a list of level templates costs a start nothing until a level
// is played. A reference into the same file (or read where nothing defers) resolves at once,
// as a Handle does.
template <class T>
class DeferredRef {
 public:
  DeferredRef() = default;
  DeferredRef(T* p) : _handle(p) {}  // NOLINT(google-explicit-constructor): reads like a Handle

  // Set: refers to something, loaded or not.
  explicit operator bool() const { return !_path.empty() || _handle; }
  bool Loaded() const { return _path.empty() || _loaded; }
  const std::string& AssetPath() const { return _path; }
  // The component, loading its template the first time. Throws what the loader throws (the
  // reference stays unloaded and a later call tries again); null once the template is gone.
  T* Get() const {
    if (!_loaded && !_path.empty() && _loader) {
      Component* c = _loader->Load(_path, _component, typeid(T));
      _handle = c ? dynamic_cast<T*>(c) : nullptr;
      if (c && !_handle.Get()) throw FieldError("", "'" + _path + "' holds no " + typeid(T).name());
      _loaded = true;
    }
    return _handle.Get();
  }

 private:
  template <class, class>
  friend struct FieldTraits;
  mutable Handle<T> _handle;
  std::string _path, _component;
  std::shared_ptr<TemplateLoader> _loader;
  mutable bool _loaded = false;
};

template <class T>
struct FieldTraits<DeferredRef<T>> {
  static Value Write(const DeferredRef<T>& r, FieldContext& c) {
    if (r._path.empty()) return FieldTraits<Handle<T>>::Write(r._handle, c);
    Value::Map m{{"asset", r._path}};
    if (!r._component.empty()) m.emplace_back("component", r._component);
    return m;
  }
  static void Read(const Value& v, DeferredRef<T>& out, FieldContext& c) {
    DeferredRef<T> r;
    std::shared_ptr<TemplateLoader> loader = v.IsMap() && v.Find("asset") && !v.Find("ref") ? c.Deferred() : nullptr;
    if (loader) {
      loader->Check(v, r._path, r._component);
      r._loader = std::move(loader);
    } else {
      FieldTraits<Handle<T>>::Read(v, r._handle, c);
    }
    out = std::move(r);
  }
  static void Copy(DeferredRef<T>& d, const DeferredRef<T>& s, const Remap& m) {
    d._path = s._path;
    d._component = s._component;
    d._loader = s._loader;
    d._loaded = s._loaded;
    FieldTraits<Handle<T>>::Copy(d._handle, s._handle, m);
  }
};

// Configuration assets, shared by pointer and referred to by their path.
template <class T>
struct FieldTraits<std::shared_ptr<T>> {
  static Value Write(const std::shared_ptr<T>& p, FieldContext& c) { return c.WriteAsset(p.get(), typeid(T)); }
  static void Read(const Value& v, std::shared_ptr<T>& out, FieldContext& c) {
    out = std::static_pointer_cast<T>(c.ReadAsset(v, typeid(T)));
  }
  static void Copy(std::shared_ptr<T>& d, const std::shared_ptr<T>& s, const Remap&) { d = s; }
};

// Plain data structs with a Describe function: a map of their fields.
template <class S>
struct FieldTraits<S, std::enable_if_t<Described<S> && !std::is_base_of_v<Component, S>>> {
  static Value Write(const S& s, FieldContext& c) {
    Value::Map m;
    for (auto& f : TypeInfoOf<S>().fields) m.emplace_back(f.name, f.write(&s, c));
    return m;
  }
  static void Read(const Value& v, S& out, FieldContext& c);
  static void Copy(S& d, const S& s, const Remap& m) { TypeInfoOf<S>().CopyFields(&d, &s, m); }
};

// Reads every field present in `v` into `obj`; unknown fields are errors.
void ReadFields(const TypeInfo& info, void* obj, const Value& v, FieldContext& c);
Value WriteFields(const TypeInfo& info, const void* obj, FieldContext& c);

template <class S>
void FieldTraits<S, std::enable_if_t<Described<S> && !std::is_base_of_v<Component, S>>>::Read(const Value& v, S& out,
                                                                                              FieldContext& c) {
  ReadFields(TypeInfoOf<S>(), &out, v, c);
}

// --- Building the field list -----------------------------------------------------------

template <class S>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : _info(info) {}

  template <class M>
  TypeBuilder& Field(const char* name, M S::*member) {
    FieldInfo f{name, std::type_index(typeid(M)), {}, {}, {}};
    f.copy = [member](void* d, const void* s, const Remap& r) {
      FieldTraits<M>::Copy(static_cast<S*>(d)->*member, static_cast<const S*>(s)->*member, r);
    };
    f.write = [member](const void* o, FieldContext& c) { return FieldTraits<M>::Write(static_cast<const S*>(o)->*member, c); };
    f.read = [member](void* o, const Value& v, FieldContext& c) { FieldTraits<M>::Read(v, static_cast<S*>(o)->*member, c); };
    _info.fields.push_back(std::move(f));
    return *this;
  }

  // A number field held to [min, max]: a value outside is refused with the range, and the
  // field keeps what it had.
  template <class M>
  TypeBuilder& Field(const char* name, M S::*member, M min, M max) {
    static_assert(std::is_arithmetic_v<M> && !std::is_same_v<M, bool>);
    Field(name, member);
    _info.fields.back().read = [member, min, max](void* o, const Value& v, FieldContext& c) {
      M got{};
      FieldTraits<M>::Read(v, got, c);
      if (!(got >= min && got <= max)) ThrowNotInRange(static_cast<double>(min), static_cast<double>(max), v);
      static_cast<S*>(o)->*member = got;
    };
    return *this;
  }

  // Lets references typed by the base class `I` (which has no fields of its own) accept this type.
  template <class I>
  TypeBuilder& Implements() {
    static_assert(std::is_base_of_v<I, S>);
    _info.bases.push_back({std::type_index(typeid(I)), [](void* p) -> void* { return static_cast<I*>(static_cast<S*>(p)); }});
    return *this;
  }

  // Takes the fields of a base class (which has its own Describe).
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, S>);
    for (const FieldInfo& bf : TypeInfoOf<B>().fields) {
      FieldInfo f = bf;
      auto copy = bf.copy;
      auto write = bf.write;
      auto read = bf.read;
      f.copy = [copy](void* d, const void* s, const Remap& r) {
        copy(static_cast<B*>(static_cast<S*>(d)), static_cast<const B*>(static_cast<const S*>(s)), r);
      };
      f.write = [write](const void* o, FieldContext& c) { return write(static_cast<const B*>(static_cast<const S*>(o)), c); };
      f.read = [read](void* o, const Value& v, FieldContext& c) { read(static_cast<B*>(static_cast<S*>(o)), v, c); };
      _info.fields.push_back(std::move(f));
    }
    return *this;
  }

 private:
  TypeInfo& _info;
};

template <class S>
const TypeInfo& TypeInfoOf() {
  static const TypeInfo info = [] {
    TypeInfo i;
    i.type = std::type_index(typeid(S));
    i.name = typeid(S).name();
    if constexpr (Described<S>) {
      TypeBuilder<S> b(i);
      S::Describe(b);
    }
    if constexpr (std::is_base_of_v<Component, S> && !std::is_abstract_v<S> && std::is_default_constructible_v<S>) {
      i.createComponent = [] { return std::unique_ptr<Component>(new S()); };
    }
    if constexpr (!std::is_base_of_v<Component, S> && !std::is_abstract_v<S> && std::is_default_constructible_v<S>) {
      i.createAsset = [] { return std::static_pointer_cast<void>(std::make_shared<S>()); };
    }
    return i;
  }();
  return info;
}

// Component and asset types by name, for loading, and by C++ type, for copying.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();

  template <class T>
  void Register(const std::string& name) {
    Add(name, TypeInfoOf<T>());
  }
  void Add(const std::string& name, const TypeInfo& info);

  const TypeInfo* Find(const std::string& name) const;
  const TypeInfo* Find(std::type_index type) const;
  const std::string* NameOf(std::type_index type) const;
  std::vector<std::string> Names() const;

 private:
  std::unordered_map<std::string, const TypeInfo*> _byName;
  std::unordered_map<std::type_index, const TypeInfo*> _byType;
  std::unordered_map<std::type_index, std::string> _names;
};

}  // namespace engine
