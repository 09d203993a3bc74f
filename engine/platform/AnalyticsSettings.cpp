/*
 * Reads the collector settings from the environment, checks them and derives the address to post
 * to. WithEnvironment lays the two variables over a copy and sends the header text through
 * ParseHeaderList, which throws on a malformed entry, whereas Problem reports a bad setting as
 * text. Both judge header names with IsToken, and Problem passes the address through RedactUrl
 * before quoting it.
 */
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "engine/platform/AnalyticsTypes.h"

namespace engine {

namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Accepts the characters HTTP allows in a field name, so a colon, a blank or a line break in a
// name is refused before it can reach a request.
bool IsToken(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
      return false;
  return true;
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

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
  return "Unknown";
}

std::vector<std::pair<std::string, std::string>> ParseHeaderList(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0, index = 0;
  // The bound includes text.size() so that a trailing comma yields one last empty item, which is
  // skipped below.
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Blank items count too: in "A=1,,B" the error names entry 3.
    ++index;
    if (!Trim(item).empty()) {
      // Only the first '=' splits, so "A=b=c" gives the value "b=c"; a comma always ends the
      // entry.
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

AnalyticsSettings AnalyticsSettings::WithEnvironment() const {
  AnalyticsSettings s = *this;
  // A variable that is set but empty counts as unset. Headers from the environment replace the
  // configured list as a whole and are not merged into it.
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

std::string AnalyticsSettings::Problem() const {
  if (!endpoint.empty()) {
    if (!StartsWith(endpoint, "http://") && !StartsWith(endpoint, "https://"))
      return "the collector address " + RedactUrl(endpoint) + " is not an http:// or https:// address";
    for (char c : endpoint)
      if (static_cast<unsigned char>(c) <= 0x20) return "the collector address holds a space or a control character";
  }
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (!IsToken(headers[i].first)) return "header " + std::to_string(i + 1) + " has no valid name";
    for (char c : headers[i].second)
      if (c == '\r' || c == '\n' || c == '\0') return "the value of header " + headers[i].first + " holds a line break";
  }
  if (batchSize == 0) return "batchSize must be at least 1";
  // Written as negated comparisons so that NaN, which compares false with everything, is refused
  // as well.
  if (!(retryInitialSeconds > 0) || !(retryMaxSeconds >= retryInitialSeconds))
    return "retryInitialSeconds must be above 0 and retryMaxSeconds at least as large";
  if (!(requestTimeoutSeconds > 0)) return "requestTimeoutSeconds must be above 0";
  return "";
}

std::string RedactUrl(const std::string& url) {
  std::string out = url;
  const auto cut = out.find_first_of("?#");
  if (cut != std::string::npos) out.erase(cut);
  const auto scheme = out.find("://");
  const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const auto slash = out.find('/', hostStart);
  const auto at = out.rfind('@', slash == std::string::npos ? std::string::npos : slash);
  if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
  return out;
}

}  // namespace engine
