/*
 * Reads JSON text into Value trees and writes them back as indented text. ParseJson tries
 * FastReader first; if that stops without a message, nlohmann's parser reads the same text from
 * the start and ValueSax builds the tree from its events. Both readers keep the same rules on
 * nesting depth and repeated keys, so a change to one belongs in the other as well. Write walks a
 * tree recursively and decides per container whether it goes on one line. The file functions add a
 * check for a regular file before reading, and a temporary file with a rename when writing.
 */
#include "engine/assets/JsonFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/NumberText.h"

namespace engine {

namespace {

// "line 3, column 12" of a byte offset into the text (columns count bytes from 1).
std::string LineColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

std::string TooDeep() {
  return "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels of arrays and objects (expected at most " +
         std::to_string(kMaxJsonDepth) + ")";
}

std::string DuplicateKey(const std::string& key) { return "duplicate key \"" + key + "\" (expected each key once in an object)"; }

// Beyond this many keys an object finds duplicates through a hash set rather than a scan.
constexpr std::size_t kKeyScanLimit = 16;

// Builds the Value tree straight from the parser's events.
class ValueSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The text is kept as a view, so it must outlive this object; it serves to place errors that
  // come without a line number.
  explicit ValueSax(std::string_view text) : _text(text) {}

  bool null() override { return Put(Value()); }
  bool boolean(bool v) override { return Put(Value(v)); }
  bool number_integer(number_integer_t v) override { return Put(Value(static_cast<std::int64_t>(v))); }
  bool number_unsigned(number_unsigned_t v) override {
    // 9223372036854775807 stays an integer; 9223372036854775808 becomes a double, as in
    // FastReader::ReadNumber.
    if (v > static_cast<number_unsigned_t>(INT64_MAX)) return Put(Value(static_cast<double>(v)));
    return Put(Value(static_cast<std::int64_t>(v)));
  }
  bool number_float(number_float_t v, const string_t& text) override {
    if (!std::isfinite(v)) return Fail("number " + text + " is out of range (expected a finite number)");
    return Put(Value(v));
  }
  bool string(string_t& v) override { return Put(Value(std::move(v))); }
  bool binary(binary_t&) override { return Fail("binary data is not allowed"); }
  bool start_object(std::size_t) override {
    // The stack holds the containers still open, so kMaxJsonDepth of them are accepted and the
    // next one is refused. FastReader reaches the same limit by counting from depth 0.
    if (_stack.size() >= static_cast<std::size_t>(kMaxJsonDepth)) return Fail(TooDeep());
    _stack.push_back({Value(Value::Map{}), {}, {}});
    return true;
  }
  bool key(string_t& k) override {
    Frame& f = _stack.back();
    auto& m = f.value.AsMap();
    // The map holds finished members, not the key being read. Keys 1 to 16 are therefore compared
    // by scanning, and the 17th is the first to use the set.
    if (m.size() < kKeyScanLimit) {
      for (auto& [name, v] : m)
        if (name == k) return Fail(DuplicateKey(k));
    } else {
      // The first use of the set copies in the names gathered while scanning; later keys are added
      // by the insert below.
      if (f.keys.empty())
        for (auto& [name, v] : m) f.keys.insert(name);
      if (!f.keys.insert(k).second) return Fail(DuplicateKey(k));
    }
    f.key = std::move(k);
    return true;
  }
  bool end_object() override { return Pop(); }
  bool start_array(std::size_t) override {
    if (_stack.size() >= static_cast<std::size_t>(kMaxJsonDepth)) return Fail(TooDeep());
    _stack.push_back({Value(Value::Array{}), {}, {}});
    return true;
  }
  bool end_array() override { return Pop(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    std::string what = ex.what();
    // nlohmann's text: "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
    if (what.find("line ") == std::string::npos) {
      // Its range errors ("number overflow parsing '1e309'") say neither where nor what fits.
      if (what.find("number overflow") != std::string::npos) what += " (expected a finite number)";
      // The parser's position counts the bytes read, including the offending one, while LineColumn
      // wants an offset from 0.
      what += " at " + LineColumn(_text, position > 0 ? position - 1 : 0);
    }
    _error = what + Near();
    return false;
  }

  // Moves the tree out, so call it once, after a successful parse.
  Value Take() { return std::move(_root); }
  const std::string& Error() const { return _error; }

 private:
  struct Frame {
    Value value;
    std::string key;
    std::unordered_set<std::string> keys;  // only for large objects
  };

  // Places a finished value: as the root when nothing is open, at the end of an open array, or
  // under the key that the parser reported just before it in an open object.
  bool Put(Value v) {
    if (_stack.empty()) {
      _root = std::move(v);
    } else if (_stack.back().value.IsArray()) {
      _stack.back().value.AsArray().push_back(std::move(v));
    } else {
      _stack.back().value.AsMap().emplace_back(std::move(_stack.back().key), std::move(v));
    }
    return true;
  }
  bool Pop() {
    // The container must leave the stack before Put runs, since Put adds to whatever is on top: by
    // then the parent. A container thus joins its parent when it closes.
    Value v = std::move(_stack.back().value);
    _stack.pop_back();
    return Put(std::move(v));
  }
  bool Fail(const std::string& what) {
    _error = what + Near();
    return false;
  }
  // The parser does not tell the position to value callbacks: name the open container.
  std::string Near() const {
    std::string p;
    for (auto& f : _stack) {
      // An array's size is the index of the element being read, because unfinished elements are
      // not in it yet. With two finished entries in "objects", a mistake in the third is reported
      // near "objects/2".
      const std::string part = f.value.IsArray() ? std::to_string(f.value.AsArray().size()) : f.key;
      if (part.empty()) continue;
      if (!p.empty()) p += '/';
      p += part;
      if (p.size() > 200) {
        p += "/...";
        break;
      }
    }
    return p.empty() ? std::string(" (near the top level)") : " (near \"" + p + "\")";
  }

  std::string_view _text;
  std::vector<Frame> _stack;
  Value _root;
  std::string _error;
};

// A strict reader for the common case, several times faster than the general parser. It
// gives up on anything it does not handle and on syntax mistakes; the general parser then
// reads the text again, so those are reported in one place and one wording. Only what it is
// sure of and can place exactly (nesting too deep, a duplicate key) it reports itself.
class FastReader {
 public:
  explicit FastReader(std::string_view text) : _text(text), _p(text.data()), _end(text.data() + text.size()) {}

  // True when the text is one value with nothing but whitespace around it. On false, `out` may
  // hold part of a tree and must not be used.
  bool Read(Value& out) {
    SkipSpace();
    if (!ReadValue(out, 0)) return false;
    SkipSpace();
    return _p == _end;
  }
  // Set when the reader stopped on a mistake it is sure of (the text before it was well
  // formed): too deep, a duplicate key. Empty when it only gave up.
  const std::string& Error() const { return _error; }

 private:
  // Setting _error is what keeps ParseJson from trying the general parser, so use this for
  // mistakes that are certain; plain `return false` means giving up.
  bool Refuse(const char* at, const std::string& what) {
    _error = what + " at " + LineColumn(_text, static_cast<std::size_t>(at - _text.data()));
    return false;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // These four characters are the whitespace JSON allows; isspace would let others through.
  void SkipSpace() {
    while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
  }

  // Expects _p on the value's first character, with whitespace already skipped, and on success
  // leaves it just after the value. `depth` is the number of containers around the value.
  bool ReadValue(Value& out, int depth) {
    if (_p == _end) return false;
    switch (*_p) {
      case '{':
        return ReadMap(out, depth);
      case '[':
        return ReadArray(out, depth);
      case '"': {
        std::string s;
        if (!ReadString(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case 't':
        return ReadLiteral("true", Value(true), out);
      case 'f':
        return ReadLiteral("false", Value(false), out);
      case 'n':
        return ReadLiteral("null", Value(), out);
      default:
        return ReadNumber(out);
    }
  }

  // What follows the word is not looked at here: in "truex" the x is refused by the caller, which
  // expects a separator, a closing bracket or the end.
  bool ReadLiteral(std::string_view word, Value v, Value& out) {
    if (static_cast<std::size_t>(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) return false;
    _p += word.size();
    out = std::move(v);
    return true;
  }

  // The grammar is checked here; from_chars rounds as the general parser's strtod does.
  bool ReadNumber(Value& out) {
    // q runs ahead to the number's end and _p follows on success.
    const char* q = _p;
    if (q != _end && *q == '-') ++q;
    if (q == _end) return false;
    // A leading zero stands alone. For "012" the number ends after the 0, and the caller then
    // refuses the 1.
    if (*q == '0') {
      ++q;
    } else if (*q >= '1' && *q <= '9') {
      while (q != _end && IsDigit(*q)) ++q;
    } else {
      return false;
    }
    // The spelling decides the type, not the value: 3 becomes an integer, while 3.0 and 3e0 become
    // doubles.
    bool fractional = false;
    if (q != _end && *q == '.') {
      ++q;
      if (q == _end || !IsDigit(*q)) return false;
      while (q != _end && IsDigit(*q)) ++q;
      fractional = true;
    }
    if (q != _end && (*q == 'e' || *q == 'E')) {
      ++q;
      if (q != _end && (*q == '+' || *q == '-')) ++q;
      if (q == _end || !IsDigit(*q)) return false;
      while (q != _end && IsDigit(*q)) ++q;
      fractional = true;
    }
    if (fractional) {
      double d = 0;
      const auto r = ReadDouble(_p, q, d);
      // A number such as 1e309 that gives no finite double makes the reader give up, which leaves
      // the wording of the error to the general parser.
      if (r.ec != std::errc() || r.ptr != q || !std::isfinite(d)) return false;
      out = Value(d);
    } else {
      std::int64_t i = 0;
      const auto r = std::from_chars(_p, q, i);
      if (r.ec == std::errc::result_out_of_range) {
        // Beyond 64 bits: a floating-point value, whatever field it is meant for.
        double d = 0;
        const auto rd = ReadDouble(_p, q, d);
        if (rd.ec != std::errc() || rd.ptr != q || !std::isfinite(d)) return false;
        out = Value(d);
      } else {
        if (r.ec != std::errc() || r.ptr != q) return false;
        out = Value(i);
      }
    }
    _p = q;
    return true;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u"; -1 when malformed.
  long ReadHex4() {
    // _p moves when all four digits are good. "00e9" gives 0xE9, that is 233.
    if (_end - _p < 4) return -1;
    long v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = HexDigit(_p[i]);
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    _p += 4;
    return v;
  }

  // Expects a code point up to 0x10FFFF that is not a surrogate, which ReadString has made sure
  // of. For 0xE9 the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  static void AppendUtf8(std::string& out, long cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // The length of the well-formed UTF-8 sequence at _p that starts with a byte >= 0x80, or 0.
  std::size_t Utf8Length() const {
    // Past the end `at` gives 0, which lies outside the ranges used below, so a sequence cut off
    // by the end of the text is refused without reading beyond it.
    const auto at = [&](std::ptrdiff_t i) { return _end - _p > i ? static_cast<unsigned char>(_p[i]) : 0u; };
    const auto cont = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(i) >= lo && at(i) <= hi; };
    const unsigned c = at(0);
    // The narrower ranges for the second byte matter: after E0 and F0 they refuse overlong forms,
    // after ED the surrogates, and after F4 values above 0x10FFFF. C0, C1 and F5 upwards match no
    // case and give 0.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
  }

  bool ReadString(std::string& out) {
    ++_p;  // the opening quote
    // `run` marks the start of bytes not yet copied. Ordinary bytes are passed over and appended
    // in one go at the next escape or at the closing quote.
    const char* run = _p;
    for (;;) {
      if (_p == _end) return false;
      const auto c = static_cast<unsigned char>(*_p);
      if (c == '"') {
        out.append(run, _p);
        ++_p;
        return true;
      }
      // JSON wants control characters escaped, so a raw newline or tab inside a string ends the
      // fast reading.
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t n = Utf8Length();
        if (n == 0) return false;
        _p += n;
        continue;
      }
      if (c != '\\') {
        ++_p;
        continue;
      }
      // The pending bytes must be copied before the escape is decoded, or the output would be out
      // of order.
      out.append(run, _p);
      if (++_p == _end) return false;
      const char e = *_p++;
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          long cp = ReadHex4();
          // Refuses malformed digits (-1) and a low surrogate with no high one before it.
          if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed by an escaped low one.
            if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u') return false;
            _p += 2;
            const long low = ReadHex4();
            // This also catches the -1 of malformed digits.
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries ten bits. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return false;
      }
      // Copying resumes after the escape; otherwise its source characters would be appended as
      // well.
      run = _p;
    }
  }

  // Elements are read in place: no Value is moved after it is read, except when a vector grows.
  bool ReadArray(Value& out, int depth) {
    if (depth >= kMaxJsonDepth) return Refuse(_p, TooDeep());
    ++_p;
    SkipSpace();
    out = Value(Value::Array{});
    Value::Array& a = out.AsArray();
    if (_p != _end && *_p == ']') {
      ++_p;
      return true;
    }
    for (;;) {
      // The new element is filled in place. The array does not grow again until this call returns,
      // so the reference stays valid throughout the recursion. After a trailing comma, as in
      // "[1,]", ReadValue meets the ']' and fails.
      if (!ReadValue(a.emplace_back(), depth + 1)) return false;
      SkipSpace();
      if (_p == _end) return false;
      if (*_p == ']') break;
      if (*_p != ',') return false;
      ++_p;
      SkipSpace();
    }
    ++_p;
    return true;
  }

  bool ReadMap(Value& out, int depth) {
    if (depth >= kMaxJsonDepth) return Refuse(_p, TooDeep());
    ++_p;
    SkipSpace();
    out = Value(Value::Map{});
    Value::Map& m = out.AsMap();
    std::unordered_set<std::string> keys;  // only for large objects
    if (_p != _end && *_p == '}') {
      ++_p;
      return true;
    }
    for (;;) {
      if (_p == _end || *_p != '"') return false;
      // Kept so that a duplicate is reported at its opening quote, not after the key.
      const char* keyAt = _p;
      // The member is added before its key is read. The reference holds because the map next grows
      // in the following round.
      auto& member = m.emplace_back();
      if (!ReadString(member.first)) return false;
      if (m.size() <= kKeyScanLimit) {
        // `i + 1` leaves out the last member, the one just added, which would otherwise match
        // itself. Since the size includes it, the switch to the set falls on the 17th key, as in
        // ValueSax.
        for (std::size_t i = 0; i + 1 < m.size(); ++i)
          if (m[i].first == member.first) return Refuse(keyAt, DuplicateKey(member.first));
      } else {
        if (keys.empty())
          for (std::size_t i = 0; i + 1 < m.size(); ++i) keys.insert(m[i].first);
        if (!keys.insert(member.first).second) return Refuse(keyAt, DuplicateKey(member.first));
      }
      SkipSpace();
      if (_p == _end || *_p != ':') return false;
      ++_p;
      SkipSpace();
      if (!ReadValue(member.second, depth + 1)) return false;
      SkipSpace();
      if (_p == _end) return false;
      if (*_p == '}') break;
      if (*_p != ',') return false;
      ++_p;
      SkipSpace();
    }
    ++_p;
    return true;
  }

  std::string_view _text;
  const char* _p;
  const char* _end;
  std::string _error;
};

void Indent(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// dump adds the quotes and escapes, and throws if the string is not valid UTF-8.
void WriteString(std::string& out, const std::string& s) { out += nlohmann::json(s).dump(); }

void WriteNumber(std::string& out, double d) {
  if (d == 0) d = 0;  // no "-0.0" in files
  // A double that equals some float exactly takes the float overload. 0.10000000149011612, which
  // is what 0.1f widens to, goes that way; the double 0.1 does not, since converting it to float
  // changes it.
  const float f = static_cast<float>(d);
  std::string s = std::isfinite(d) && static_cast<double>(f) == d ? ShortestText(f) : ShortestText(d);
  // Keep it a JSON number that reads back as a floating-point value.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  out += s;
}

// Plain values, small maps of them ({"ref": 3}) and short lists of either go on one line.
bool IsScalar(const Value& v) { return !v.IsArray() && !v.IsMap(); }
// An empty map counts as small too, so it is written as "{}".
bool IsSmallMap(const Value& v) {
  if (!v.IsMap() || v.AsMap().size() > 3) return false;
  for (auto& [k, e] : v.AsMap())
    if (!IsScalar(e)) return false;
  return true;
}
// Up to 16 plain values fit on a line, but at most 4 elements once a small map is among them. An
// array inside an array rules it out: [[1, 2], [3, 4]] puts each inner pair on a line of its own.
bool IsOneLine(const Value& v) {
  if (IsScalar(v) || IsSmallMap(v)) return true;
  if (!v.IsArray() || v.AsArray().size() > 16) return false;
  bool maps = false;
  for (auto& e : v.AsArray()) {
    if (IsScalar(e)) continue;
    if (!IsSmallMap(e)) return false;
    maps = true;
  }
  return !maps || v.AsArray().size() <= 4;
}

void Write(std::string& out, const Value& v, int depth) {
  if (v.IsNull()) {
    out += "null";
  } else if (v.IsBool()) {
    out += v.AsBool() ? "true" : "false";
  } else if (v.IsInt()) {
    out += std::to_string(v.AsInt());
  } else if (v.IsDouble()) {
    // JSON has no spelling for infinity or NaN, so the whole write fails instead of producing text
    // that could not be read back.
    if (!std::isfinite(v.AsNumber())) throw std::invalid_argument("cannot write a non-finite number as JSON");
    WriteNumber(out, v.AsNumber());
  } else if (v.IsString()) {
    WriteString(out, v.AsString());
  } else if (v.IsArray()) {
    const auto& a = v.AsArray();
    // The elements of a flat array are plain values or small maps, which are written flat
    // themselves, so no line break can appear inside it.
    const bool flat = IsOneLine(v);
    out += '[';
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i) out += flat ? ", " : ",";
      if (!flat) Indent(out, depth + 1);
      Write(out, a[i], depth + 1);
    }
    if (!flat && !a.empty()) Indent(out, depth);
    out += ']';
  } else {
    const auto& m = v.AsMap();
    // Judged by IsSmallMap whatever surrounds the map: {"ref": 3} stays on one line at every
    // depth, while a map of four members is split.
    const bool flat = IsSmallMap(v);
    out += '{';
    for (std::size_t i = 0; i < m.size(); ++i) {
      if (i) out += flat ? ", " : ",";
      if (flat) {
        WriteString(out, m[i].first);
        out += ": ";
        Write(out, m[i].second, depth + 1);
        continue;
      }
      Indent(out, depth + 1);
      WriteString(out, m[i].first);
      out += ": ";
      Write(out, m[i].second, depth + 1);
    }
    if (!m.empty() && !flat) Indent(out, depth);
    out += '}';
  }
}

}  // namespace

// False with an empty `error` means the reader gave up and the text may still be valid; false with
// a message is final.
bool detail::ReadJsonFast(std::string_view text, Value& out, std::string& error) {
  FastReader reader(text);
  if (reader.Read(out)) return true;
  error = reader.Error();
  return false;
}

Value detail::ReadJsonGeneral(std::string_view text) {
  ValueSax sax(text);
  // The last argument makes the parser refuse text left over after the value.
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true);
  if (!ok) throw JsonSyntaxError(sax.Error().empty() ? std::string("malformed JSON") : sax.Error());
  return sax.Take();
}

Value ParseJson(std::string_view text) {
  Value fast;
  std::string error;
  // After giving up, the partly filled `fast` is dropped and the general parser starts again from
  // the beginning.
  if (detail::ReadJsonFast(text, fast, error)) return fast;
  if (!error.empty()) throw JsonSyntaxError(error);
  return detail::ReadJsonGeneral(text);
}

std::string ToJson(const Value& value) {
  std::string out;
  Write(out, value, 0);
  out += '\n';
  return out;
}

std::string NotARegularFile(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // status follows links, so a link to a regular file passes as one.
  const fs::file_status st = fs::status(file, ec);
  // Must come first: a loop also sets ec, and the branch further down would call it a link to
  // nothing.
  if (ec == std::errc::too_many_symbolic_link_levels) return "a symbolic link that loops (expected a regular file)";
  if (st.type() == fs::file_type::regular) return {};
  if (st.type() == fs::file_type::not_found || ec) {
    // symlink_status looks at the link itself, which tells a dangling link from a name that does
    // not exist.
    if (fs::is_symlink(fs::symlink_status(file, ec))) return "a symbolic link to nothing (expected a regular file)";
    return "file not found";
  }
  const char* kind = st.type() == fs::file_type::directory   ? "a folder"
                     : st.type() == fs::file_type::fifo      ? "a FIFO"
                     : st.type() == fs::file_type::socket    ? "a socket"
                     : st.type() == fs::file_type::character ? "a character device"
                     : st.type() == fs::file_type::block     ? "a block device"
                                                             : "not a file";
  return std::string(kind) + ", not a regular file";
}

Value ReadJsonFile(const std::filesystem::path& file) {
  // Checked before opening, because opening a FIFO for reading would wait until something opens it
  // for writing.
  if (std::string why = NotARegularFile(file); !why.empty()) throw std::runtime_error(why);
  // `ate` opens at the end, so tellg gives the size; the seekg below goes back to the start.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot open the file");
  // One read of the whole file into a buffer of its size.
  const std::streamoff size = in.tellg();
  if (size < 0) throw std::runtime_error("cannot read the file");
  std::string text(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(size));
  // A count below the size means the file got shorter after it was measured.
  if (in.bad() || in.gcount() != size) throw std::runtime_error("cannot read the file");
  return ParseJson(text);
}

void WriteJsonFile(const std::filesystem::path& file, const Value& value) {
  // The text is built before a file is touched, so a value that cannot be written leaves the disk
  // as it was.
  const std::string text = ToJson(value);
  std::filesystem::path tmp = file;
  // "gun.json" is written through "gun.json.tmp" in the same folder. That keeps the rename within
  // one file system, where it replaces the old file in one step, and a failed write leaves the old
  // file intact.
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
    out << text;
    out.flush();
    // Checked after the flush, since a full disk may not show until buffered text is written out.
    // The block then closes the stream before the rename.
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    // Passing ec keeps remove from throwing, so the caller gets the error about the target file.
    std::filesystem::remove(tmp, ec);
    throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace engine
