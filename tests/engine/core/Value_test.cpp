// The data tree every asset file becomes.
#include <gtest/gtest.h>

#include "engine/core/Value.h"

namespace {

using engine::Value;

// A tree far deeper than any stack could unwind recursively is freed, copied out of and
// moved without a crash.
TEST(Value, FreesTreesOfAnyDepthWithoutRecursion) {
  for (bool maps : {false, true}) {
    Value v(1);
    for (int i = 0; i < 200000; ++i) {
      if (maps) {
        Value::Map m;
        m.emplace_back("children", std::move(v));
        v = Value(std::move(m));
      } else {
        Value::Array a;
        a.push_back(std::move(v));
        a.emplace_back("x");
        v = Value(std::move(a));
      }
    }
    Value moved = std::move(v);
    EXPECT_TRUE(moved.IsArray() || moved.IsMap());
    moved = Value(3);  // the old tree goes here
    EXPECT_EQ(moved.AsInt(), 3);
  }
}

TEST(Value, KeepsItsContentsThroughCopiesAndMoves) {
  const Value a = Value::Map{{"a", Value::Array{Value(1), Value::Map{{"b", Value(true)}}}}, {"c", Value("s")}};
  Value b = a;
  EXPECT_EQ(a, b);
  Value c = std::move(b);
  EXPECT_EQ(a, c);
  EXPECT_TRUE(c.Find("a")->AsArray()[1].Find("b")->AsBool());
}

}  // namespace
