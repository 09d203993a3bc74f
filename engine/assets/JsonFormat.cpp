#include "engine/assets/JsonFormat.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Builds the Value tree straight from the parser's events.
class ValueSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit ValueSax(std::string_view text) : _text(text) {}

  bool null() override { return Put(Value()); }
  bool boolean(bool v) override { return Put(Value(v)); }
  bool number_integer(number_integer_t v) override { return Put(Value(static_cast<std::int64_t>(v))); }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > static_cast<number_unsigned_t>(INT64_MAX)) return Fail("integer " + std::to_string(v) + " is too large");
    return Put(Value(static_cast<std::int64_t>(v)));
  }
  bool number_float(number_float_t v, const string_t&) override {
    if (!std::isfinite(v)) return Fail("number out of range");
    return Put(Value(v));
  }
  bool string(string_t& v) override { return Put(Value(std::move(v))); }
  bool binary(binary_t&) override { return Fail("binary data is not allowed"); }
  bool start_object(std::size_t) override {
    _stack.push_back({Value(Value::Map{}), {}});
    return true;
  }
  bool key(string_t& k) override {
    for (auto& [name, v] : _stack.back().value.AsMap())
      if (name == k) return Fail("duplicate key \"" + k + "\"");
    _stack.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return Pop(); }
  bool start_array(std::size_t) override {
    _stack.push_back({Value(Value::Array{}), {}});
    return true;
  }
  bool end_array() override { return Pop(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    std::string what = ex.what();
    // nlohmann's text: "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
    _error = what;
    (void)position;
    return false;
  }

  Value Take() { return std::move(_root); }
  const std::string& Error() const { return _error; }

 private:
  struct Frame {
    Value value;
    std::string key;
  };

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
    Value v = std::move(_stack.back().value);
    _stack.pop_back();
    return Put(std::move(v));
  }
  bool Fail(const std::string& what) {
    _error = what + " (near " + Where() + ")";
    return false;
  }
  // The parser does not tell the position to value callbacks: name the open container.
  std::string Where() const {
    std::string p;
    for (auto& f : _stack)
      if (f.value.IsMap() && !f.key.empty()) p += (p.empty() ? "" : "/") + f.key;
    return p.empty() ? std::string("the top level") : "\"" + p + "\"";
  }

  std::string_view _text;
  std::vector<Frame> _stack;
  Value _root;
  std::string _error;
};

void Indent(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void WriteString(std::string& out, const std::string& s) { out += nlohmann::json(s).dump(); }

void WriteNumber(std::string& out, double d) {
  if (d == 0) d = 0;  // no "-0.0" in files
  char buf[64];
  const float f = static_cast<float>(d);
  std::to_chars_result r;
  if (std::isfinite(d) && static_cast<double>(f) == d)
    r = std::to_chars(buf, buf + sizeof buf, f);
  else
    r = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, r.ptr);
  // Keep it a JSON number that reads back as a floating-point value.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  out += s;
}

// Plain values, small maps of them ({"ref": 3}) and short lists of either go on one line.
bool IsScalar(const Value& v) { return !v.IsArray() && !v.IsMap(); }
bool IsSmallMap(const Value& v) {
  if (!v.IsMap() || v.AsMap().size() > 3) return false;
  for (auto& [k, e] : v.AsMap())
    if (!IsScalar(e)) return false;
  return true;
}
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
    if (!std::isfinite(v.AsNumber())) throw std::invalid_argument("cannot write a non-finite number as JSON");
    WriteNumber(out, v.AsNumber());
  } else if (v.IsString()) {
    WriteString(out, v.AsString());
  } else if (v.IsArray()) {
    const auto& a = v.AsArray();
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

Value ParseJson(std::string_view text) {
  ValueSax sax(text);
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true);
  if (!ok) throw JsonSyntaxError(sax.Error().empty() ? std::string("malformed JSON") : sax.Error());
  return sax.Take();
}

std::string ToJson(const Value& value) {
  std::string out;
  Write(out, value, 0);
  out += '\n';
  return out;
}

Value ReadJsonFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw std::runtime_error("file not found");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open the file");
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read the file");
  return ParseJson(s.str());
}

void WriteJsonFile(const std::filesystem::path& file, const Value& value) {
  const std::string text = ToJson(value);
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
    out << text;
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace engine
