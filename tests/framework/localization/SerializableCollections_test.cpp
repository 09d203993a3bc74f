/*
 * Tests the serialisable dictionary, hash set, lookup and tuple, both as containers and through
 * the asset data they are saved as. Save and Load run a collection through its field traits to a
 * Value and back, with no world or asset database involved. The dictionary and the set keep their
 * live contents apart from the arrays used for loading, so several tests fill those arrays by hand
 * and call OnAfterDeserialize. The lookup tests also inspect its buckets and alter its saved chain
 * links and count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/localization/SerializableFields.h"

namespace sc = Tavrin::Services::Localization::Utils::Collections::SerializableCollections;
using engine::Value;

namespace {

// Collections hold no references, so the context is never asked for one.
struct NoRefs : engine::FieldContext {
  Value WriteObject(const engine::GameObject*) override { throw std::logic_error("no objects"); }
  engine::GameObject* ReadObject(const Value&) override { throw std::logic_error("no objects"); }
  Value WriteComponent(const engine::Component*) override { throw std::logic_error("no components"); }
  engine::Component* ReadComponent(const Value&, const std::type_info&) override { throw std::logic_error("no components"); }
  Value WriteAsset(const void*, const std::type_info&) override { throw std::logic_error("no assets"); }
  std::shared_ptr<void> ReadAsset(const Value&, const std::type_info&) override { throw std::logic_error("no assets"); }
};

template <class T>
Value Save(const T& v) {
  NoRefs c;
  return engine::FieldTraits<T>::Write(v, c);
}
// Reads into an object that already exists, so a test can see what becomes of its old contents
// when a load succeeds or is refused.
template <class T>
void Load(const Value& v, T& out) {
  NoRefs c;
  engine::FieldTraits<T>::Read(v, out, c);
}

// Puts a value into an object with one `data` field. The dictionary still takes and gives plain
// ints, and the box appears in the saved array, where 5 becomes {"data": 5}.
struct IntBox : sc::SerializableDictionaryBase<>::Storage {
  int data = 0;
};

TEST(SerializableDictionary, SavesAndLoadsThroughAssetData) {
  sc::SerializableDictionary<int, std::string> d;
  d.Add(1, "a");
  d.Add(2, "b");
  d.Add(3, "c");
  const Value saved = Save(d);
  EXPECT_FALSE(d.m_keys.has_value()) << "writing leaves the live dictionary alone";
  // The two arrays run in parallel: the key at an index belongs to the value at the same index.
  EXPECT_EQ(*saved.Find("m_keys"), Value(Value::Array{Value(1), Value(2), Value(3)}));
  EXPECT_EQ(*saved.Find("m_values"), Value(Value::Array{Value("a"), Value("b"), Value("c")}));

  sc::SerializableDictionary<int, std::string> back;
  // This entry must be gone after loading, which shows that a load replaces the contents and does
  // not merge into them.
  back.Add(99, "old");
  Load(saved, back);
  EXPECT_EQ(back.Live(), d.Live());
  EXPECT_FALSE(back.m_keys.has_value()) << "the arrays are dropped after loading";

  // Boxed values round-trip through their `data` field.
  sc::SerializableDictionary<std::string, int, IntBox> boxed;
  boxed.Set("x", 5);
  const Value bsaved = Save(boxed);
  ASSERT_NE(bsaved.Find("m_values"), nullptr);
  EXPECT_EQ(bsaved.Find("m_values")->AsArray().at(0), Value(Value::Map{{"data", 5}}));
  sc::SerializableDictionary<std::string, int, IntBox> bback;
  Load(bsaved, bback);
  EXPECT_EQ(bback["x"], 5);
}

TEST(SerializableDictionary, AfterLoading) {
  sc::SerializableDictionary<int, std::string> d;
  // Taken in order, the pairs are 1-a, 2-b and 1-c. The last one overwrites the first, which
  // leaves two entries.
  d.m_keys = std::vector<int>{1, 2, 1};
  d.m_values = std::vector<std::string>{"a", "b", "c"};
  d.OnAfterDeserialize();
  EXPECT_EQ(d.Count(), 2u);
  EXPECT_EQ(d[1], "c") << "a repeated key keeps its last value";
  EXPECT_EQ(d[2], "b");

  // Unequal or missing arrays keep the live contents and the arrays.
  d.m_keys = std::vector<int>{7, 8, 9};
  d.m_values = std::vector<std::string>{"x", "y"};
  d.OnAfterDeserialize();
  EXPECT_EQ(d.Count(), 2u);
  EXPECT_EQ(d[1], "c");
  EXPECT_TRUE(d.m_keys.has_value());
  d.m_values.reset();
  d.OnAfterDeserialize();
  EXPECT_EQ(d.Count(), 2u);

  // The same through asset data: a file without m_values changes nothing.
  Load(Value(Value::Map{{"m_keys", Value::Array{Value(5)}}}), d);
  EXPECT_EQ(d.Count(), 2u);
  // An unknown field name is an error. Otherwise the misspelling would pass for a missing array,
  // which changes nothing and would go unnoticed.
  EXPECT_THROW(Load(Value(Value::Map{{"m_kyes", Value::Array{}}}), d), engine::FieldError);
}

TEST(SerializableDictionary, MapOperations) {
  sc::SerializableDictionary<int, int> d;
  d.Add(1, 10);
  // Add refuses a key that is present, while Set overwrites it. Reading a missing key throws and
  // does not insert a default as operator[] of the standard maps does.
  EXPECT_THROW(d.Add(1, 11), std::invalid_argument);
  EXPECT_THROW((void)d[2], std::out_of_range);
  d.Set(2, 20);
  d.Set(2, 21);
  int v = 0;
  EXPECT_TRUE(d.TryGetValue(2, v));
  EXPECT_EQ(v, 21);
  EXPECT_FALSE(d.TryGetValue(3, v));
  d.Set(3, 30);
  d.Set(4, 40);
  // A null predicate matches nothing. The next call removes 3 and 4, with values 30 and 40, and
  // leaves 1 with 10 and 2 with 21.
  EXPECT_EQ(d.RemoveAll(nullptr), 0u);
  EXPECT_EQ(d.RemoveAll([](const auto& p) { return p.second >= 30; }), 2u);
  EXPECT_EQ(d.Count(), 2u);
  EXPECT_TRUE(d.Remove(1));
  EXPECT_FALSE(d.ContainsKey(1));

  std::unordered_map<int, int> other{{7, 70}};
  // Replaces the contents: key 2, still present until here, must be gone afterwards.
  d.CopyFrom(other);
  EXPECT_EQ(d.Live(), other);
  // One slot for one entry: starting at index 1 leaves no room and is refused, while index 0 just
  // fits.
  std::vector<std::pair<int, int>> arr(1);
  EXPECT_THROW(d.CopyTo(arr, 1), std::invalid_argument);
  d.CopyTo(arr, 0);
  EXPECT_EQ(arr[0], (std::pair<int, int>{7, 70}));
}

TEST(SerializableHashSet, SavesLoadsAndSetOperations) {
  sc::SerializableHashSet<int> s;
  s.UnionWith(std::vector<int>{1, 2, 3});
  sc::SerializableHashSet<int> back;
  Load(Save(s), back);
  EXPECT_TRUE(back.SetEquals(std::vector<int>{3, 2, 1, 1}));

  back.m_keys = std::vector<int>{4, 4, 5};
  back.OnAfterDeserialize();
  EXPECT_EQ(back.Count(), 2u) << "duplicates collapse";

  // The argument counts as a set, so the doubled 4 is added once and not toggled out again: 3 is
  // shared and goes, 4 is new and comes in.
  s.SymmetricExceptWith(std::vector<int>{3, 4, 4});
  EXPECT_TRUE(s.SetEquals(std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(s.IsProperSupersetOf(std::vector<int>{1, 2, 2}));
  // Four elements but three distinct ones, equal to the set itself, so the subset is not a proper
  // one. The 5 in the next line makes it proper.
  EXPECT_FALSE(s.IsProperSubsetOf(std::vector<int>{1, 2, 4, 4}));
  EXPECT_TRUE(s.IsProperSubsetOf(std::vector<int>{1, 2, 4, 5}));
  s.IntersectWith(std::vector<int>{2, 4, 9});
  EXPECT_TRUE(s.SetEquals(std::vector<int>{2, 4}));
  EXPECT_FALSE(s.Overlaps(std::vector<int>{1, 3}));
}

TEST(SerializableLookup, KeepsEveryValueInOrder) {
  sc::SerializableLookup<std::string, std::string> l;
  l.Add("k", "x");
  l.Add("k", "y");
  // A view onto the lookup and not a copy, which is why the Add of another key further down makes
  // it stale.
  auto values = l["k"];
  EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()), (std::vector<std::string>{"x", "y"}));
  // Counts values and not keys: two values here, in the one group counted below.
  EXPECT_EQ(l.Count(), 2);
  int groups = 0;
  for (const auto& g : l) {
    ++groups;
    EXPECT_EQ(g.Key(), "k");
  }
  EXPECT_EQ(groups, 1);
  std::string newest;
  EXPECT_TRUE(l.TryGetValue("k", newest));
  EXPECT_EQ(newest, "y");

  l.Add("other", "z");
  // Any addition makes older views stale, even one under a different key as here. Both begin() and
  // the range-for must throw.
  EXPECT_THROW(values.begin(), std::logic_error);
  try {
    for (auto& v : values) (void)v;
    FAIL() << "enumerating a stale collection must fail";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "InvalidOperation_EnumFailedVersion");
  }
  // A freshly fetched view is not stale, so this throws for another reason: values cannot be added
  // through a view.
  EXPECT_THROW(l["k"].Add("w"), std::logic_error);
}

TEST(SerializableLookup, GrowsByTablePrimesAndGroupsInFirstAppearanceOrder) {
  using L = sc::SerializableLookup<int, int>;
  EXPECT_EQ(L().buckets.size(), 3u);
  // A requested capacity is rounded up to a prime, so 8 gives 11, unless ExactCapacity asks for
  // the number as it is.
  EXPECT_EQ(L(8).buckets.size(), 11u);
  EXPECT_EQ(L(8, L::ExactCapacity{}).buckets.size(), 8u);
  EXPECT_THROW(L(-1), std::out_of_range);
  EXPECT_EQ(sc::LookupPrimes::Table().size(), 104u);
  EXPECT_EQ(sc::LookupPrimes::Table()[71], 7199369);
  EXPECT_EQ(sc::LookupPrimes::GetPrime(2146435070), 2146435070);

  L l;
  // The multiples of 5 from 0 to 35 go under key 100, eight values in all, and the other 32
  // numbers are keys of their own. The order of keys and values must survive every growth.
  for (int i = 0; i < 40; ++i) l.Add(i % 5 == 0 ? 100 : i, i);  // grows 3 -> 7 -> 17 -> 37 -> 89
  EXPECT_EQ(l.buckets.size(), 89u);
  EXPECT_EQ(l.Validate(), "");
  std::vector<int> firstKeys;
  for (const auto& g : l) firstKeys.push_back(g.Key());
  EXPECT_EQ(firstKeys.front(), 100);
  EXPECT_EQ(firstKeys[1], 1);
  auto hundreds = l[100];
  EXPECT_EQ(std::vector<int>(hundreds.begin(), hundreds.end()), (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35}));

  l.TrimExcess();
  // Trimming brings the buckets down to the 40 stored values, not to a prime, and the chains must
  // still give the values in order.
  EXPECT_EQ(l.buckets.size(), 40u);
  auto trimmed = l[100];
  EXPECT_EQ(std::vector<int>(trimmed.begin(), trimmed.end()), (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_FALSE(l.Contains(100));
}

TEST(SerializableLookup, LoadingChecksTheArrays) {
  sc::SerializableLookup<std::string, int> l;
  l.Add("a", 1);
  l.Add("b", 2);
  l.Add("a", 3);
  const Value saved = Save(l);
  sc::SerializableLookup<std::string, int> back;
  Load(saved, back);
  auto a = back["a"];
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{1, 3}));

  // A chain that loops, or an index past the arrays, is refused rather than followed.
  Value loop = saved;
  // Entry 0 points to entry 2 and entry 2 back to entry 0, so following this chain would never
  // end.
  loop["entriesNext"] = Value::Array{Value(2), Value(-1), Value(0), Value(-1)};
  EXPECT_THROW(Load(loop, back), engine::FieldError);
  Value outside = saved;
  // Claims 50 entries where three were added.
  outside["count"] = Value(50);
  EXPECT_THROW(Load(outside, back), engine::FieldError);
  // The three entries come from the good load above, so the arrays have to be checked before the
  // live contents are touched.
  EXPECT_EQ(back.Count(), 3) << "a refused file leaves the lookup as it was";
}

TEST(SerializableTuple, EqualityHashTextAndData) {
  sc::SerializableTuple<int, int> p(1, 2);
  EXPECT_EQ(p.ToString(), "(1, 2)");
  EXPECT_EQ((sc::SerializableTuple<int, std::string, bool>(3, "x", true).ToString()), "(3, x, True)");
  EXPECT_EQ(p, (sc::SerializableTuple<int, int>(1, 2)));
  EXPECT_FALSE(p == (sc::SerializableTuple<int, int>(2, 1)));
  // Multiplying the first hash by 33 makes the order count. Where std::hash gives the int itself,
  // as in libstdc++, (1, 2) gives 33 ^ 2 = 35 and (2, 1) gives 66 ^ 1 = 67.
  EXPECT_EQ(p.GetHashCode(), (std::hash<int>{}(1) * 33) ^ std::hash<int>{}(2));

  sc::SerializableTuple<int, std::string, float, bool> q(1, "two", 3.5f, true);
  sc::SerializableTuple<int, std::string, float, bool> back;
  Load(Save(q), back);
  EXPECT_EQ(back, q);
}

}  // namespace
