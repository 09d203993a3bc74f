/*
 * Checks the CSV parser against a table of inputs and expected records, each parsed twice: from a
 * string, and from a stream read in tiny blocks. ParseAll drains the record sequence into a
 * vector, so whole tables compare with ==. Separate tests cover another delimiter and qualifier,
 * when reading starts, how a header is split from its rows, and whether a record handed out stays
 * intact. Where two enumerations share one reader, the order of the steps decides which records
 * are left for the second.
 */
#include "framework/localization/CsvParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using Tavrin::Services::Localization::Utils::CsvParser;
using Tavrin::Services::Localization::Utils::CsvRecord;
using Tavrin::Services::Localization::Utils::Sequence;
using Tavrin::Services::Localization::Utils::StreamReader;
using Tavrin::Services::Localization::Utils::StringReader;

namespace {

using Table = std::vector<CsvRecord>;

Table ParseAll(const std::string& text, char d = ',', char q = '"') {
  Table out;
  for (auto& r : CsvParser::Parse(text, d, q)) out.push_back(r);
  return out;
}

// The name labels failures and also becomes the test name, so two names must still differ once
// their punctuation and spaces have turned into underscores.
struct Case {
  const char* name;
  std::string input;
  Table expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CsvGrammar : public testing::TestWithParam<Case> {};

TEST_P(CsvGrammar, GivesTheRecords) {
  const Case& c = GetParam();
  EXPECT_EQ(ParseAll(c.input), c.expected) << c.name;
  // Streaming in one-byte blocks must not change anything: lookahead spans every refill.
  std::istringstream in(c.input);
  // With one-byte blocks the CR and LF of a line end, the two halves of a doubled quote and the
  // bytes of a UTF-8 space each arrive in separate refills.
  StreamReader reader(in, 1);
  Table streamed;
  for (auto& r : CsvParser::Parse(reader, ',', '"')) streamed.push_back(r);
  EXPECT_EQ(streamed, c.expected) << c.name << " (streamed)";
}

// A line that holds just one empty field gives no record, while an empty field beside another one
// counts: `""` alone is skipped, but `"",x` gives two fields. Some literals are split after a hex
// escape because \x takes in every hex digit that follows, so "\x85a" would be read as a single
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvGrammar,
    testing::Values(
        Case{"two records", "a,b,c\nd,e,f", {{"a", "b", "c"}, {"d", "e", "f"}}},
        Case{"empty middle field", "a,,c", {{"a", "", "c"}}}, Case{"trailing delimiter", "a,", {{"a", ""}}},
        Case{"delimiter alone", ",", {{"", ""}}}, Case{"leading white space dropped, trailing kept", "  a  ,b", {{"a  ", "b"}}},
        Case{"white-space-only field is empty", "a,   ,c", {{"a", "", "c"}}}, Case{"quoted delimiter", "\"x, y\"", {{"x, y"}}},
        Case{"doubled quotes", "\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
        Case{"quoted CR LF kept", "\"a\r\nb\",c\r\nd", {{"a\r\nb", "c"}, {"d"}}}, Case{"quoted LF kept", "\"a\nb\"", {{"a\nb"}}},
        Case{"quote inside an unquoted field", "ab\"c", {{"ab\"c"}}}, Case{"text after the closing quote", "\"ab\"cd", {{"abcd"}}},
        Case{"white space after the closing quote", "\"ab\" ,x", {{"ab ", "x"}}},
        Case{"quote after the closing quote stays", "\"ab\"c\"d,e", {{"abc\"d", "e"}}},
        Case{"empty quoted field alone", "\"\"\nx", {{"x"}}}, Case{"empty quoted field then more", "\"\",x", {{"", "x"}}},
        Case{"white space before the opening quote", "  \" a\",b", {{" a", "b"}}}, Case{"empty input", "", {}},
        Case{"blank and white-space lines", "\n\r\n   \n\t\r\n", {}},
        Case{"blank lines between records", "a\n\n\nb\n", {{"a"}, {"b"}}},
        Case{"CR LF and LF end records alike", "a,b\r\nc,d\ne", {{"a", "b"}, {"c", "d"}, {"e"}}},
        Case{"lone CR stays inside a field", "a\rb,c", {{"a\rb", "c"}}},
        Case{"lone CR at a field start is white space", "\ra,b", {{"a", "b"}}}, Case{"missing closing quote", "\"abc", {{"abc"}}},
        Case{"missing closing quote keeps line breaks", "x,\"a\nb\r\n", {{"x", "a\nb\r\n"}}},
        Case{"no final line break changes nothing", "a,b\n", {{"a", "b"}}},
        Case{"no-break space and next line are white space",
             "\xC2\xA0\xC2\x85"
             "a,b",
             {{"a", "b"}}},
        Case{"Unicode separators are white space", "\xE2\x80\x83\xE2\x80\xA8\xE3\x80\x80x", {{"x"}}},
        Case{"other UTF-8 is text",
             "\xC3\xA9t\xC3\xA9,\xE2\x80\x8B"
             "b",
             {{"\xC3\xA9t\xC3\xA9",
               "\xE2\x80\x8B"
               "b"}}},
        Case{"white space inside a field stays",
             "a\xC2\xA0"
             "b",
             {{"a\xC2\xA0"
               "b"}}}),
    [](const testing::TestParamInfo<Case>& i) {
      std::string n = i.param.name;
      // GoogleTest accepts only letters, digits and underscores here, so "two records" becomes
      // "two_records". The cast matters because isalnum is undefined for negative char values.
      for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(CsvParser, OtherDelimiterAndQualifier) {
  // A tab delimiter is tested before white space, so tabs still separate fields.
  EXPECT_EQ(ParseAll("a\t\tb\t'x\ty'", '\t', '\''), (Table{{"a", "", "b", "x\ty"}}));
}

TEST(CsvParser, IsLazyAndContinuesFromTheReader) {
  std::istringstream in("a\nb\nc\n");
  StreamReader reader(in, 1);
  auto records = CsvParser::Parse(reader, ',', '"');
  EXPECT_EQ(in.tellg(), 0) << "nothing is read before enumeration";
  // begin() reads the first record, so the check that the stream still stands at 0 has to come
  // before it.
  auto it = records.begin();
  EXPECT_EQ(*it, (CsvRecord{"a"}));
  // A second enumeration picks up where the reader stands.
  Table rest;
  for (auto& r : records) rest.push_back(r);
  EXPECT_EQ(rest, (Table{{"b"}, {"c"}}));
}

TEST(CsvParser, HeadAndTail) {
  StringReader reader("key,English\nhello,Hello\nbye,Bye\n");
  auto ht = CsvParser::ParseHeadAndTail(reader, ',', '"');
  ASSERT_TRUE(ht.Key().has_value());
  EXPECT_EQ(*ht.Key(), (CsvRecord{"key", "English"}));
  Table tail;
  for (auto& r : ht.Value()) tail.push_back(r);
  EXPECT_EQ(tail, (Table{{"hello", "Hello"}, {"bye", "Bye"}}));
  // The tail consumed the shared enumerator.
  EXPECT_EQ(ht.Value().begin(), ht.Value().end());

  // Input without records gives an empty key and a tail that can still be enumerated, whereas the
  // default-made Sequence below is refused with an exception.
  StringReader empty("");
  auto none = CsvParser::ParseHeadAndTail(empty, ',', '"');
  EXPECT_FALSE(none.Key().has_value());
  EXPECT_EQ(none.Value().begin(), none.Value().end());

  EXPECT_THROW(CsvParser::HeadAndTail(Sequence<int>()), std::invalid_argument);
  auto ints = CsvParser::HeadAndTail(Sequence<int>::Of({1, 2, 3}));
  EXPECT_EQ(ints.Key(), 1);
  std::vector<int> rest(ints.Value().begin(), ints.Value().end());
  EXPECT_EQ(rest, (std::vector<int>{2, 3}));
}

TEST(CsvParser, RecordsAreNotReused) {
  auto records = CsvParser::Parse(std::string("a,b\nc,d\n"), ',', '"');
  auto it = records.begin();
  // Moving the strings out before stepping on would show up a parser that refills one record:
  // `first` would change, or the next record would start from moved-from strings.
  CsvRecord first = std::move(*it);
  ++it;
  EXPECT_EQ(first, (CsvRecord{"a", "b"}));
  EXPECT_EQ(*it, (CsvRecord{"c", "d"}));
}

}  // namespace
