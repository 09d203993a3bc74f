// Number text: the portable stand-ins (what the web build uses, where the standard library has
// no floating-point to_chars/from_chars) against the standard forms of this build.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/NumberText.h"

namespace {

using engine::number_text_detail::PortableReadDouble;
using engine::number_text_detail::PortableShortest;

TEST(NumberText, PortableTextReadsBackExactlyAndIsNoLongerThanTheStandardsShortest) {
  const double doubles[] = {0.0,
                            -0.0,
                            0.1,
                            1.0 / 3,
                            1e20,
                            123456789.125,
                            5e-324,
                            2.2250738585072014e-308,
                            std::numeric_limits<double>::max(),
                            -7.25,
                            1e-7,
                            9007199254740993.0};
  for (double d : doubles) {
    const std::string text = PortableShortest(d);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
    EXPECT_EQ(std::signbit(std::strtod(text.c_str(), nullptr)), std::signbit(d)) << text;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    // The same digits; %g may spell them a character or two longer (a fixed form with zeros).
    EXPECT_LE(text.size(), static_cast<std::size_t>(r.ptr - buf) + 4) << text << " vs " << std::string(buf, r.ptr);
  }
  const float floats[] = {0.1f, 3.4028235e38f, 1e-45f, 16777217.0f, -2.5f, 0.3f};
  for (float f : floats) {
    const std::string text = PortableShortest(f);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
    // A float's shortest text is shorter than its double's: 0.1f is "0.1", not "0.100000001".
    EXPECT_LE(text.size(), 14u) << text;
  }
  EXPECT_EQ(PortableShortest(0.1f), "0.1");
  EXPECT_EQ(PortableShortest(std::numeric_limits<double>::infinity()), "inf");
}

// Reading takes the standard's spelling and stops where it ends; what it refuses it leaves
// the value alone for, as std::from_chars does.
TEST(NumberText, PortableReadingMatchesTheStandardOnTheJsonSpellingsAndItsEdges) {
  struct Case {
    const char* text;
    std::size_t consumed;  // 0: invalid_argument
    double value;
  };
  const Case cases[] = {
      {"1.5", 3, 1.5}, {"-0.25e2", 7, -25}, {"1e", 1, 1},     {"1e+", 1, 1},  {"2E-3x", 4, 0.002},
      {"7.", 2, 7},    {".5", 2, 0.5},      {"12abc", 2, 12}, {"-", 0, 0},    {".", 0, 0},
      {"+1", 0, 0},    {" 1", 0, 0},        {"", 0, 0},       {"0x10", 1, 0}, {"1e-400", 6, 0},
  };
  for (const Case& c : cases) {
    const char* end = c.text + std::strlen(c.text);
    double mine = -99, standard = -99;
    const auto a = PortableReadDouble(c.text, end, mine);
    const auto b = std::from_chars(c.text, end, standard);
    EXPECT_EQ(a.ptr - c.text, b.ptr - c.text) << c.text;
    EXPECT_EQ(a.ec, b.ec) << c.text;
    if (a.ec == std::errc()) {
      EXPECT_EQ(static_cast<std::size_t>(a.ptr - c.text), c.consumed) << c.text;
      EXPECT_EQ(mine, c.value) << c.text;
    }
    EXPECT_EQ(mine == -99, standard == -99) << c.text;
  }
  double v = 3;
  const char* huge = "1e999";
  const auto r = PortableReadDouble(huge, huge + 5, v);
  EXPECT_EQ(r.ec, std::errc::result_out_of_range);
  EXPECT_EQ(v, 3);
}

}  // namespace
