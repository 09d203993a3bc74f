/*
 * Converts the serialisable collections to and from engine values through FieldTraits
 * specialisations. Writing a dictionary or hash set fills the stored arrays on a temporary copy,
 * so the const original stays untouched. Reading fills the arrays first and lets
 * OnAfterDeserialize rebuild the live container as the last step, so an error thrown on the way
 * leaves the live contents alone. Lookups and tuples have no such step: they are read into a local
 * object that replaces the target once it is complete.
 */
#pragma once
// How the serialisable collections are written to and read from asset data: the
// before-saving step runs before the arrays are written, the after-loading step after
// they are read. Include this where a collection is a field of a described type.

#include <string>
#include <utility>

#include "engine/core/Reflection.h"
#include "framework/localization/SerializableDictionary.h"
#include "framework/localization/SerializableHashSet.h"
#include "framework/localization/SerializableLookup.h"
#include "framework/localization/SerializableTuple.h"

namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections::fields {

// Deduces the field type from the argument, so callers need not spell out the FieldTraits
// specialisation.
template <class T>
engine::Value Write(const T& v, engine::FieldContext& c) {
  return engine::FieldTraits<T>::Write(v, c);
}
// Adds the field's name to an error raised deeper down and rethrows the same error object, so each
// nested level contributes its own part of the path to the bad value.
template <class T>
void Read(const engine::Value& v, T& out, engine::FieldContext& c, const char* name) {
  try {
    engine::FieldTraits<T>::Read(v, out, c);
  } catch (engine::FieldError& e) {
    e.Prefix(name);
    throw;
  }
}

// The dictionary's arrays, added to `out`; the live dictionary is left as it is.
template <class K, class V, class S>
void WriteDictionary(const SerializableDictionaryBase<K, V, S>& d, engine::Value::Map& out, engine::FieldContext& c) {
  // The constructor copies the live map, because OnBeforeSerialize fills m_keys and m_values and
  // `d` is const. After that call both optionals hold a vector, even for an empty map, so
  // dereferencing them below is valid.
  SerializableDictionaryBase<K, V, S> saved(d.Live());
  saved.OnBeforeSerialize();
  out.emplace_back("m_keys", Write(*saved.m_keys, c));
  // A boxed value is written as a map with the single field "data": a box holding 7 becomes
  // {"data": 7}. Plain values go out as one ordinary vector.
  if constexpr (SerializableDictionaryBase<K, V, S>::kBoxed) {
    engine::Value::Array boxes;
    for (auto& box : *saved.m_values) boxes.push_back(engine::Value::Map{{"data", Write(box.data, c)}});
    out.emplace_back("m_values", std::move(boxes));
  } else {
    out.emplace_back("m_values", Write(*saved.m_values, c));
  }
}

// Reads one of the dictionary's fields; false for a name that is not one of them.
template <class K, class V, class S>
bool ReadDictionaryField(SerializableDictionaryBase<K, V, S>& d, const std::string& name, const engine::Value& v,
                         engine::FieldContext& c) {
  // The keys are read into a local vector first, so a failed read leaves m_keys unset rather than
  // half filled. The live map does not change here; that waits for OnAfterDeserialize, when both
  // arrays have been seen, in whichever order they came.
  if (name == "m_keys") {
    std::vector<K> keys;
    Read(v, keys, c, "m_keys");
    d.m_keys = std::move(keys);
    return true;
  }
  if (name != "m_values") return false;
  std::vector<S> values;
  if constexpr (SerializableDictionaryBase<K, V, S>::kBoxed) {
    if (!v.IsArray()) engine::ThrowExpected("an array", v);
    for (std::size_t i = 0; i < v.AsArray().size(); ++i) {
      const engine::Value& box = v.AsArray()[i];
      // Find is called on maps alone; other kinds of value give a null `data`. The size test also
      // rejects a box with extra fields. The index in the path counts from zero, so a bad third
      // box is reported at m_values/2.
      const engine::Value* data = box.IsMap() ? box.Find("data") : nullptr;
      if (!data || box.AsMap().size() != 1) throw engine::FieldError("m_values/" + std::to_string(i), "expected {\"data\": ...}");
      // The box is default-constructed in place and its `data` read straight into it, so the
      // storage type must have a default constructor.
      values.emplace_back();
      Read(*data, values.back().data, c, ("m_values/" + std::to_string(i) + "/data").c_str());
    }
  } else {
    Read(v, values, c, "m_values");
  }
  d.m_values = std::move(values);
  return true;
}

[[noreturn]] inline void UnknownField(const std::string& name, const char* type, const char* known) {
  throw engine::FieldError(name, std::string("unknown field of ") + type + " (fields: " + known + ")");
}

}  // namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections::fields

namespace engine {

// Matches SerializableDictionary itself; a class derived from it does not select this
// specialisation. The helpers take the base type, which template deduction finds from the derived
// argument.
template <class K, class V, class S>
struct FieldTraits<Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableDictionary<K, V, S>> {
  using D = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableDictionary<K, V, S>;
  static Value Write(const D& d, FieldContext& c) {
    Value::Map m;
    Tavrin::Services::Localization::Utils::Collections::SerializableCollections::fields::WriteDictionary(d, m, c);
    return m;
  }
  static void Read(const Value& v, D& out, FieldContext& c) {
    namespace f = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::fields;
    if (!v.IsMap()) ThrowExpected("an object of fields", v);
    // Drops arrays left from before, so that new keys can't be paired with old values when the
    // asset has just one of the two fields.
    out.m_keys.reset();
    out.m_values.reset();
    for (auto& [name, fv] : v.AsMap())
      if (!f::ReadDictionaryField(out, name, fv, c)) f::UnknownField(name, "SerializableDictionary", "m_keys, m_values");
    // Pairs are set in array order, so a repeated key keeps its last value: keys [a, b, a] with
    // values [1, 2, 3] give a = 3 and b = 2.
    out.OnAfterDeserialize();
  }
  static void Copy(D& d, const D& s, const Remap&) { d = s; }
};

template <class T>
struct FieldTraits<Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableHashSet<T>> {
  using H = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableHashSet<T>;
  static Value Write(const H& h, FieldContext& c) {
    // Sorting and filling m_keys happens on a copy, as for the dictionary, which keeps `h`
    // unchanged.
    H saved(h.Live());
    saved.OnBeforeSerialize();
    return Value::Map{{"m_keys", FieldTraits<std::vector<T>>::Write(*saved.m_keys, c)}};
  }
  static void Read(const Value& v, H& out, FieldContext& c) {
    namespace f = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::fields;
    if (!v.IsMap()) ThrowExpected("an object of fields", v);
    out.m_keys.reset();
    for (auto& [name, fv] : v.AsMap()) {
      // UnknownField does not return, so the code below it runs for "m_keys" alone.
      if (name != "m_keys") f::UnknownField(name, "SerializableHashSet", "m_keys");
      std::vector<T> keys;
      f::Read(fv, keys, c, "m_keys");
      out.m_keys = std::move(keys);
    }
    // Without an "m_keys" field the set keeps its present elements; an empty array, by contrast,
    // empties it.
    out.OnAfterDeserialize();
  }
  static void Copy(H& d, const H& s, const Remap&) { d = s; }
};

template <class K, class E>
struct FieldTraits<Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableLookup<K, E>> {
  using L = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableLookup<K, E>;
  // The lookup's live store is already made of plain arrays, so they are written directly, unused
  // slots included, with no copy or preparing step.
  static Value Write(const L& l, FieldContext& c) {
    namespace f = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::fields;
    return Value::Map{{"buckets", f::Write(l.buckets, c)},
                      {"count", f::Write(l.count, c)},
                      {"entriesHashCode", f::Write(l.entriesHashCode, c)},
                      {"entriesNext", f::Write(l.entriesNext, c)},
                      {"entriesKey", f::Write(l.entriesKey, c)},
                      {"entriesValue", f::Write(l.entriesValue, c)}};
  }
  // The arrays are checked before they replace the lookup's: a damaged file is an error,
  // never a lookup that reads out of bounds.
  static void Read(const Value& v, L& out, FieldContext& c) {
    namespace f = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::fields;
    if (!v.IsMap()) ThrowExpected("an object of fields", v);
    // ExactCapacity keeps the arrays at length zero, where the ordinary constructor would round 0
    // up to 3. A field absent from the data therefore stays empty and shows up as a length
    // mismatch if the others have entries. An object with no fields reads as a valid empty lookup,
    // which allocates its slots on the first Add.
    L r(0, typename L::ExactCapacity{});
    for (auto& [name, fv] : v.AsMap()) {
      if (name == "buckets")
        f::Read(fv, r.buckets, c, "buckets");
      else if (name == "count")
        f::Read(fv, r.count, c, "count");
      else if (name == "entriesHashCode")
        f::Read(fv, r.entriesHashCode, c, "entriesHashCode");
      else if (name == "entriesNext")
        f::Read(fv, r.entriesNext, c, "entriesNext");
      else if (name == "entriesKey")
        f::Read(fv, r.entriesKey, c, "entriesKey");
      else if (name == "entriesValue")
        f::Read(fv, r.entriesValue, c, "entriesValue");
      else
        f::UnknownField(name, "SerializableLookup", "buckets, count, entriesHashCode, entriesNext, entriesKey, entriesValue");
    }
    const std::string problem = r.Validate();
    // The error carries an empty path of its own because the fault lies in how the arrays fit
    // together, not in one field.
    if (!problem.empty()) throw FieldError("", "a damaged lookup: " + problem);
    out = std::move(r);
  }
  static void Copy(L& d, const L& s, const Remap&) { d = s; }
};

template <class... T>
struct FieldTraits<Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableTuple<T...>> {
  using Tup = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableTuple<T...>;
  // Positions match the tuple's element indices: kNames[0] names the element std::get<0> reaches.
  static constexpr const char* kNames[] = {"item1", "item2", "item3", "item4"};

  static Value Write(const Tup& t, FieldContext& c) {
    Value::Map m;
    // decay_t strips any reference and const from the getter's type, so the traits of the plain
    // item type are chosen.
    m.emplace_back("item1", FieldTraits<std::decay_t<decltype(t.Item1())>>::Write(t.Item1(), c));
    m.emplace_back("item2", FieldTraits<std::decay_t<decltype(t.Item2())>>::Write(t.Item2(), c));
    // `if constexpr` keeps Item3 and Item4 from being instantiated for shorter tuples.
    if constexpr (sizeof...(T) >= 3) m.emplace_back("item3", FieldTraits<std::decay_t<decltype(t.Item3())>>::Write(t.Item3(), c));
    if constexpr (sizeof...(T) >= 4) m.emplace_back("item4", FieldTraits<std::decay_t<decltype(t.Item4())>>::Write(t.Item4(), c));
    return m;
  }
  // Tuples are immutable: the items are read, then a new tuple replaces the old one.
  static void Read(const Value& v, Tup& out, FieldContext& c) {
    namespace f = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::fields;
    if (!v.IsMap()) ThrowExpected("an object of fields", v);
    // Elements start value-initialised, so an item absent from the data gets its default, not the
    // old tuple's value: {"item2": 5} read into two ints gives (0, 5).
    std::tuple<T...> items;
    for (auto& entry : v.AsMap()) {
      const std::string& name = entry.first;  // plain names: lambdas cannot capture bindings in clang 14
      const Value& fv = entry.second;
      bool known = false;
      // std::get needs a compile-time index, so the fold compares the runtime name with each
      // index's name and reads at the match. For "item2", index 0 does nothing and index 1 reads
      // the value and sets `known`. A pair has indices 0 and 1 only, so "item3" stays unknown.
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((name == kNames[I] ? (f::Read(fv, std::get<I>(items), c, kNames[I]), known = true) : false), ...);
      }
      (std::index_sequence_for<T...>{});
      if (!known)
        f::UnknownField(name, "SerializableTuple",
                        sizeof...(T) == 2   ? "item1, item2"
                        : sizeof...(T) == 3 ? "item1, item2, item3"
                                            : "item1, item2, item3, item4");
    }
    out = std::make_from_tuple<Tup>(std::move(items));
  }
  static void Copy(Tup& d, const Tup& s, const Remap&) { d = s; }
};

}  // namespace engine
