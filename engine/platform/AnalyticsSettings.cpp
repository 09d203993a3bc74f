/*
 * Reads, checks and displays the analytics settings. WithEnvironment returns a copy with the
 * environment's overrides, parsing headers through ParseHeaderList, and does not validate the
 * result. The Problem methods then test that copy and return the first fault as text, or an empty
 * string. Recording and upload faults are kept apart because they have different consequences, and
 * messages that show an address go through RedactUrl.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/platform/AnalyticsTypes.h"
#include "engine/platform/AnalyticsUploadRules.h"

namespace engine {

namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Accepts the characters HTTP allows in a header name and refuses an empty one. The cast matters
// because isalnum is undefined for negative char values.
bool IsToken(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
      return false;
  return true;
}

// Whole numbers print in full: 1000000 gives "1000000", where a stream's six significant digits
// would give "1e+06". The size test comes first, so NaN, infinity and huge values never reach the
// integer cast; 0.05 goes through the stream.
std::string Number(double v) {
  if (std::abs(v) < 1e15 && std::trunc(v) == v) return std::to_string(static_cast<long long>(v));
  std::ostringstream out;
  out << v;
  return out.str();
}

// Also false for NaN.
bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

const char* AnalyticsDependencyStatusName(AnalyticsDependencyStatus status) {
  switch (status) {
    case AnalyticsDependencyStatus::Available:
      return "Available";
    case AnalyticsDependencyStatus::UnavailableInvalidSettings:
      return "UnavailableInvalidSettings";
    case AnalyticsDependencyStatus::UnavailableStorage:
      return "UnavailableStorage";
    case AnalyticsDependencyStatus::UnavailableNetworkLibrary:
      return "UnavailableNetworkLibrary";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown";
}

// Splits at every comma, so a value cannot contain one, and at the first '=' of each entry.
// "A=1,,B=x=y" gives A with "1" and B with "x=y"; the blank entry is skipped but still counted, so
// a fault in B would be reported as entry 3. Repeated names are all kept, in order.
std::vector<std::pair<std::string, std::string>> ParseHeaderList(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0, index = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    ++index;
    if (!Trim(item).empty()) {
      const auto eq = item.find('=');
      const std::string name = Trim(item.substr(0, eq));
      if (eq == std::string::npos || !IsToken(name))
        throw std::invalid_argument("header entry " + std::to_string(index) + " is not written as Name=value");
      out.emplace_back(name, Trim(item.substr(eq + 1)));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// An unset or empty variable leaves the setting alone. Headers from the environment replace the
// whole list rather than merging with it, and a malformed list lets ParseHeaderList's exception
// out to the caller.
AnalyticsSettings AnalyticsSettings::WithEnvironment() const {
  AnalyticsSettings s = *this;
  if (const char* v = std::getenv(kEndpointVariable); v && *v) s.endpoint = v;
  if (const char* v = std::getenv(kHeadersVariable); v && *v) s.headers = ParseHeaderList(v);
  return s;
}

std::string AnalyticsSettings::LogsUrl() const {
  if (endpoint.empty()) return "";
  std::string url = endpoint;
  if (url.size() >= 8 && url.compare(url.size() - 8, 8, "/v1/logs") == 0) return url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "/v1/logs";
}

std::string AnalyticsSettings::RecordingProblem() const {
  // Zero is refused here, whereas AnalyticsOutbox::Commit would take it as no cap at all.
  if (!Within(static_cast<double>(maxOutboxRecords), 1, kMaxOutboxRecordsLimit))
    return "maxOutboxRecords must be from 1 to " + Number(kMaxOutboxRecordsLimit) + ", got " + std::to_string(maxOutboxRecords);
  return "";
}

// Without an endpoint the address checks are skipped, but headers and numbers are still checked.
// The order counts: each test may rely on the earlier ones having passed.
std::string AnalyticsSettings::UploadProblem() const {
  if (!endpoint.empty()) {
    for (char c : endpoint)
      if (static_cast<unsigned char>(c) <= 0x20) return "the collector address holds a space or a control character";
    // Never quoted: a password with a '#' or '?' is exactly what a naive reading would show.
    const auto url = upload::ParseUrl(endpoint);
    if (!url) return "the collector address does not parse (expected http:// or https://, a host, an optional port and path)";
    if (url->scheme != "http" && url->scheme != "https")
      return "the collector address " + RedactUrl(endpoint) + " is not an http:// or https:// address";
  }
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // Headers are named by position, counted from 1, because an invalid name may not be printable.
    if (!IsToken(headers[i].first)) return "header " + std::to_string(i + 1) + " has no valid name";
    for (char c : headers[i].second)
      if (c == '\r' || c == '\n' || c == '\0') return "the value of header " + headers[i].first + " holds a line break";
  }
  if (!Within(static_cast<double>(batchSize), 1, kBatchSizeLimit))
    return "batchSize must be from 1 to " + Number(kBatchSizeLimit) + ", got " + std::to_string(batchSize);
  if (!Within(retryInitialSeconds, kMinRetrySeconds, kMaxRetrySeconds))
    return "retryInitialSeconds must be from " + Number(kMinRetrySeconds) + " to " + Number(kMaxRetrySeconds) + ", got " +
           Number(retryInitialSeconds);
  // The lower bound is the first back-off, already checked above, so an initial 10 with a maximum
  // of 5 is refused. NaN fails as well.
  if (!Within(retryMaxSeconds, retryInitialSeconds, kMaxRetrySeconds))
    return "retryMaxSeconds must be from retryInitialSeconds (" + Number(retryInitialSeconds) + ") to " + Number(kMaxRetrySeconds) +
           ", got " + Number(retryMaxSeconds);
  if (!Within(requestTimeoutSeconds, kMinRequestTimeoutSeconds, kMaxRequestTimeoutSeconds))
    return "requestTimeoutSeconds must be from " + Number(kMinRequestTimeoutSeconds) + " to " + Number(kMaxRequestTimeoutSeconds) +
           ", got " + Number(requestTimeoutSeconds);
  return "";
}

std::string AnalyticsSettings::Problem() const {
  std::string p = RecordingProblem();
  return p.empty() ? UploadProblem() : p;
}

// Built up from the parsed parts rather than cut out of the input, so nothing beyond these four
// can appear. Text that does not parse is not echoed either.
std::string RedactUrl(const std::string& url) {
  const auto parts = upload::ParseUrl(url);
  if (!parts) return "(an address that does not parse)";
  std::string out = parts->scheme + "://" + parts->host;
  if (!parts->port.empty()) out += ":" + parts->port;
  return out + parts->path;
}

}  // namespace engine
