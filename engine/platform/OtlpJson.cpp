/*
 * Builds OTLP log export requests as JSON text, appending piece by piece to one string with no
 * document tree in between. LogsRequest walks the records once and opens a new resource group each
 * time the session changes, writing that session's records inside it. Names, values and property
 * texts go through AppendString, which escapes them and repairs bad UTF-8. A record's stored
 * attributes are the exception: they are spliced in as they are, so they must already be a
 * bracketed list in the form Attributes returns.
 */
#include "engine/platform/OtlpJson.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "engine/platform/CrashReports.h"

namespace engine::otlp {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n;
  std::uint32_t cp;
  if (c < 0x80) return 1;
  // C0 and C1 could only begin overlong two-byte forms and F5 upwards would pass U+10FFFF, so
  // neither is accepted as a first byte. This is why the range test at the end needs no case for
  // two bytes.
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, cp = c & 0x07;
  else
    return 0;
  // Must come before the loop: a sequence cut off by the end of the text would otherwise be read
  // past its end.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 2, then 130, then 8364, which is
    // U+20AC.
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 would decode to 0), values above U+10FFFF and the surrogates,
  // which UTF-8 may not encode.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void AppendValue(std::string& out, const AnalyticsParam::Value& v) {
  if (const auto* d = std::get_if<double>(&v)) {
    // Protobuf's JSON mapping writes the non-finite doubles as strings.
    if (std::isnan(*d))
      out += R"({"doubleValue":"NaN"})";
    else if (std::isinf(*d))
      out += *d > 0 ? R"({"doubleValue":"Infinity"})" : R"({"doubleValue":"-Infinity"})";
    else
      fmt::format_to(std::back_inserter(out), R"({{"doubleValue":{}}})", *d);
  } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
    // Quoted because protobuf's JSON mapping writes 64-bit integers as strings; a reader that
    // holds numbers as doubles would lose digits above 2^53.
    fmt::format_to(std::back_inserter(out), R"({{"intValue":"{}"}})", *i);
  } else {
    out += R"({"stringValue":)";
    AppendString(out, std::get<std::string>(v));
    out += '}';
  }
}

void AppendStringAttribute(std::string& out, std::string_view key, std::string_view value) {
  out += R"({"key":)";
  AppendString(out, key);
  out += R"(,"value":{"stringValue":)";
  AppendString(out, value);
  out += "}}";
}

}  // namespace

void AppendString(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = Utf8Length(s, i);
      // Only one byte is skipped, so good text right after a bad byte survives: C3 41 becomes
      // U+FFFD followed by A.
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.data() + i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20)
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
        else
          out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
}

// No parameters give "[]", the two-character form that LogsRequest recognises as having nothing to
// splice.
std::string Attributes(std::span<const AnalyticsParam> params) {
  std::string out = "[";
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) out += ',';
    out += R"({"key":)";
    AppendString(out, params[i].name);
    out += R"(,"value":)";
    AppendValue(out, params[i].value);
    out += '}';
  }
  out += ']';
  return out;
}

std::string LogsRequest(std::span<const OutboxRecord> records, const std::vector<std::pair<std::string, std::string>>& properties,
                        const AnalyticsSettings& settings) {
  std::string out = R"({"resourceLogs":[)";
  std::size_t i = 0;
  bool firstResource = true;
  // The inner loop advances i, by at least one record since the first matches its own session.
  // Only neighbours are grouped: sessions A, A, B, A give three resources, which keeps the records
  // in order.
  while (i < records.size()) {
    const std::string& session = records[i].session;
    if (!firstResource) out += ',';
    firstResource = false;
    out += R"({"resource":{"attributes":[)";
    AppendStringAttribute(out, "service.name", settings.serviceName);
    out += ',';
    AppendStringAttribute(out, "service.version", settings.serviceVersion);
    out += ',';
    AppendStringAttribute(out, kSessionKey, session);
    for (const auto& [name, value] : properties) {
      out += ',';
      AppendStringAttribute(out, kUserPropertyPrefix + name, value);
    }
    out += R"(]},"scopeLogs":[{"scope":{"name":)";
    AppendString(out, kScopeName);
    out += R"(,"version":)";
    AppendString(out, settings.serviceVersion);
    out += R"(},"logRecords":[)";
    for (bool first = true; i < records.size() && records[i].session == session; ++i, first = false) {
      const OutboxRecord& r = records[i];
      if (!first) out += ',';
      fmt::format_to(std::back_inserter(out), R"({{"timeUnixNano":"{}","observedTimeUnixNano":"{}",)", r.timeUnixNano,
                     r.timeUnixNano);
      // Crash reports are the only events above INFO: FATAL for a crash, ERROR for an
      // exception the game caught and survived.
      if (r.name == kCrashEventName)
        out += R"("severityNumber":21,"severityText":"FATAL","body":{"stringValue":)";
      else if (r.name == kCaughtExceptionEventName)
        out += R"("severityNumber":17,"severityText":"ERROR","body":{"stringValue":)";
      else
        out += R"("severityNumber":9,"severityText":"INFO","body":{"stringValue":)";
      AppendString(out, r.name);
      out += R"(},"attributes":[)";
      AppendStringAttribute(out, kEventNameKey, r.name);
      // The stored list is an attribute array already; splice in its items.
      if (r.attributes.size() > 2) {
        // The event name attribute is already written, so the comma is needed only when stored
        // items follow. Dropping the first and last characters removes the stored list's own
        // brackets.
        out += ',';
        out.append(r.attributes, 1, r.attributes.size() - 2);
      }
      out += "]}";
    }
    out += "]}]}";
  }
  out += "]}";
  return out;
}

}  // namespace engine::otlp
