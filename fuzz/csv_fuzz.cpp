// Fuzzes the CSV parser: it must take any bytes without failing, read the same in one piece
// and in tiny blocks, never give a record of no fields, and give back any table written with
// every field quoted.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "framework/localization/CsvParser.h"

using Tavrin::Services::Localization::Utils::CsvParser;
using Tavrin::Services::Localization::Utils::CsvRecord;
using Tavrin::Services::Localization::Utils::StreamReader;

namespace {

using Table = std::vector<CsvRecord>;

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

Table ParseString(const std::string& text, char d, char q) {
  Table t;
  for (auto& r : CsvParser::Parse(text, d, q)) t.push_back(std::move(r));
  return t;
}

Table ParseStream(const std::string& text, char d, char q, std::size_t block) {
  std::istringstream in(text);
  StreamReader reader(in, block);
  Table t;
  for (auto& r : CsvParser::Parse(reader, d, q)) t.push_back(std::move(r));
  return t;
}

// Printable ASCII with no delimiter or qualifier, not starting with a space: such fields
// survive being joined without quotes.
bool Plain(const std::string& f, char d, char q) {
  if (!f.empty() && f[0] == ' ') return false;
  for (unsigned char c : f)
    if (c < 0x20 || c > 0x7E || c == static_cast<unsigned char>(d) || c == static_cast<unsigned char>(q)) return false;
  return true;
}

std::string Join(const Table& t, char d, const char* lineBreak, bool quote, char q) {
  std::string out;
  for (auto& r : t) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (i) out += d;
      if (quote) {
        out += q;
        for (char c : r[i]) {
          out += c;
          if (c == q) out += q;
        }
        out += q;
      } else {
        out += r[i];
      }
    }
    out += lineBreak;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char kDelims[] = {',', ';', '\t', '|'};
  static const char kQuals[] = {'"', '\''};
  const char d = kDelims[data[0] & 3];
  const char q = kQuals[(data[0] >> 2) & 1];
  const std::size_t block = 1 + ((data[0] >> 3) & 7);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Any input parses, and the same way however the bytes arrive.
  const Table parsed = ParseString(text, d, q);
  Check(parsed == ParseStream(text, d, q, block), "streamed parse differs");
  for (auto& r : parsed) Check(!r.empty() && !(r.size() == 1 && r[0].empty()), "a record with no content");

  // A table of plain fields joined back together reads as the same table.
  bool plain = true;
  for (auto& r : parsed)
    for (auto& f : r) plain = plain && Plain(f, d, q);
  if (plain) Check(ParseString(Join(parsed, d, "\r\n", false, q), d, q) == parsed, "plain table does not round-trip");

  // Any table with every field quoted reads back exactly, whatever the fields hold.
  // Rows come from lines, fields from the byte 0x01; a row of one empty field has no
  // written form (a lone "" is no record), so it is left out.
  Table written;
  std::size_t start = 0;
  const std::string body = text;
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    CsvRecord row;
    std::size_t f = start;
    for (;;) {
      const std::size_t sep = body.find('\x01', f);
      if (sep == std::string::npos || sep >= end) {
        row.push_back(body.substr(f, end - f));
        break;
      }
      row.push_back(body.substr(f, sep - f));
      f = sep + 1;
    }
    if (!(row.size() == 1 && row[0].empty())) written.push_back(std::move(row));
    start = end + 1;
  }
  Check(ParseString(Join(written, d, "\n", true, q), d, q) == written, "quoted table does not round-trip");
  return 0;
}
