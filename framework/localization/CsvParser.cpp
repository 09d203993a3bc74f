/*
 * Splits delimited text into records with a small state machine that reads a byte at a time and
 * takes longer runs straight from the reader's buffer. ReadRecord holds the grammar; the
 * enumerator calls it once per step, and the Parse functions wrap that enumerator in a lazy
 * sequence. The position in the text lives in the reader alone, so enumerations over one reader
 * share their progress.
 */
#include "framework/localization/CsvParser.h"

#include <cstring>

namespace Tavrin::Services::Localization::Utils {

namespace {

// Bytes after a lead byte `c` that complete a UTF-8 white-space character, or 0. The
// characters: U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
std::size_t WhiteSpaceTail(int c, TextReader& r) {
  if (c < 0xC2 || c > 0xE3) return 0;
  const std::size_t need = c == 0xC2 ? 1 : 2;
  // A character cut off by the end of input is not white space; its bytes then stay in the field
  // as text.
  if (r.Ensure(need) < need) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(r.Data());
  switch (c) {
    case 0xC2:
      return (p[0] == 0x85 || p[0] == 0xA0) ? 1 : 0;
    case 0xE1:
      return (p[0] == 0x9A && p[1] == 0x80) ? 2 : 0;
    case 0xE2:
      if (p[0] == 0x80 && ((p[1] >= 0x80 && p[1] <= 0x8A) || p[1] == 0xA8 || p[1] == 0xA9 || p[1] == 0xAF)) return 2;
      return (p[0] == 0x81 && p[1] == 0x9F) ? 2 : 0;
    case 0xE3:
      return (p[0] == 0x80 && p[1] == 0x80) ? 2 : 0;
    default:
      return 0;
  }
}

bool IsAsciiWhiteSpace(int c) { return c == ' ' || (c >= 9 && c <= 13); }

// Appends the run of bytes from the buffer that cannot end or change the field: inside
// quotes everything but the qualifier (line breaks are kept as written), outside quotes
// everything but the delimiter and the line-break bytes.
void AppendRun(TextReader& r, std::string& field, bool inQuotes, char d, char q) {
  // Only bytes already buffered are looked at. Stopping early at the buffer's end is harmless,
  // since ReadRecord's loop reads the next byte and goes on.
  const char* p = r.Data();
  const char* end = p + r.Available();
  const char* s = p;
  if (inQuotes) {
    const void* hit = std::memchr(s, q, static_cast<std::size_t>(end - s));
    s = hit ? static_cast<const char*>(hit) : end;
  } else {
    while (s != end && *s != d && *s != '\n' && *s != '\r') ++s;
  }
  if (s != p) {
    field.append(p, static_cast<std::size_t>(s - p));
    r.Advance(static_cast<std::size_t>(s - p));
  }
}

class CsvEnumerator : public Enumerator<CsvRecord> {
 public:
  CsvEnumerator(TextReader& reader, char d, char q, std::shared_ptr<TextReader> owner)
      : _reader(reader), _d(d), _q(q), _owner(std::move(owner)) {}

  bool MoveNext() override {
    if (_done) return false;
    CsvRecord next;  // never reuse a record already handed out
    next.reserve(_capacity);
    if (!CsvParser::ReadRecord(_reader, _d, _q, next)) {
      // From here on _reader may dangle, so the _done test above must stay ahead of any read.
      _done = true;
      _current.clear();
      _owner.reset();  // the enumeration has ended: let the reader go
      return false;
    }
    _capacity = next.size();
    _current = std::move(next);
    return true;
  }
  CsvRecord& Current() override { return _current; }

 private:
  TextReader& _reader;
  char _d, _q;
  std::shared_ptr<TextReader> _owner;
  CsvRecord _current;
  std::size_t _capacity = 0;
  bool _done = false;
};

}  // namespace

// The line a, "b""c" gives the fields a and b"c: the comma stores a, the space is dropped, the
// first quote opens the field, the doubled one adds a quote, the last one closes it, and the line
// break stores the field. A qualifier opens quotes only at the start of a field; inside unquoted
// text it is an ordinary character.
bool CsvParser::ReadRecord(TextReader& r, char d, char q, CsvRecord& record) {
  record.clear();
  std::string field;
  bool inQuotes = false;
  const int D = static_cast<unsigned char>(d);
  const int Q = static_cast<unsigned char>(q);
  for (;;) {
    const int c = r.Read();
    if (c == TextReader::kEnd) {
      if (!record.empty() || !field.empty()) record.push_back(std::move(field));
      return !record.empty();
    }
    // A lone carriage return is no line break: outside quotes it joins a field already begun and
    // is dropped as white space before one.
    if (c == '\n' || (c == '\r' && r.Peek() == '\n')) {
      if (c == '\r') r.Read();
      if (inQuotes) {
        field += c == '\r' ? "\r\n" : "\n";
        AppendRun(r, field, true, d, q);
        continue;
      }
      // After a delimiter an empty field still counts, so "a," gives two fields; a line with
      // nothing but an empty pair of quotes is skipped like a blank one.
      if (!record.empty() || !field.empty()) {
        record.push_back(std::move(field));
        field.clear();
      }
      if (!record.empty()) return true;
      continue;  // a blank line
    }
    if (!field.empty() || inQuotes) {
      if (c == D) {
        if (inQuotes) {
          field += d;
          AppendRun(r, field, true, d, q);
        } else {
          record.push_back(std::move(field));
          field.clear();
        }
      } else if (c == Q && inQuotes) {
        if (r.Peek() == Q) {
          r.Read();
          field += q;
          AppendRun(r, field, true, d, q);
        } else {
          // Text between the closing qualifier and the next delimiter still joins the field.
          inQuotes = false;
        }
      } else {
        field += static_cast<char>(c);
        AppendRun(r, field, inQuotes, d, q);
      }
      continue;
    }
    // The start of a field, outside quotes.
    if (c == Q) {
      inQuotes = true;
      AppendRun(r, field, true, d, q);
    } else if (c == D) {
      record.emplace_back();
    } else if (IsAsciiWhiteSpace(c)) {
      // leading white space is dropped
    } else if (const std::size_t tail = WhiteSpaceTail(c, r)) {
      r.Advance(tail);
    } else {
      field += static_cast<char>(c);
      AppendRun(r, field, false, d, q);
    }
  }
}

Sequence<CsvRecord> CsvParser::Parse(TextReader& reader, char delimiter, char qualifier) {
  TextReader* r = &reader;
  return Sequence<CsvRecord>(
      [r, delimiter, qualifier] { return std::make_shared<CsvEnumerator>(*r, delimiter, qualifier, nullptr); });
}

Sequence<CsvRecord> CsvParser::Parse(std::string content, char delimiter, char qualifier) {
  // One reader serves every enumeration of this sequence, so a second one goes on where the first
  // stopped and does not start over.
  auto reader = std::make_shared<StringReader>(std::move(content));
  return Sequence<CsvRecord>(
      [reader, delimiter, qualifier] { return std::make_shared<CsvEnumerator>(*reader, delimiter, qualifier, reader); });
}

CsvParser::HeadTail<CsvRecord> CsvParser::ParseHeadAndTail(TextReader& reader, char delimiter, char qualifier) {
  // The first record is read at once; the rest still needs the reader alive.
  return HeadAndTail(Parse(reader, delimiter, qualifier));
}

}  // namespace Tavrin::Services::Localization::Utils
