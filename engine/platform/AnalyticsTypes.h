#pragma once
// The analytics client's own vocabulary: typed event parameters, the settings of the
// collector and the outcome of the dependency check. Game code never sees these; the
// framework's analytics service converts its parameters into them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// One event parameter as the client stores and sends it.
struct AnalyticsParam {
  using Value = std::variant<double, std::int64_t, std::string>;
  std::string name;
  Value value;

  AnalyticsParam(std::string n, double v) : name(std::move(n)), value(v) {}
  AnalyticsParam(std::string n, std::int64_t v) : name(std::move(n)), value(v) {}
  AnalyticsParam(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  friend bool operator==(const AnalyticsParam&, const AnalyticsParam&) = default;
};

// What the dependency check found.
enum class AnalyticsDependencyStatus : std::int32_t {
  Available = 0,
  UnavailableInvalidSettings = 1,  // a recording setting is out of range (a bad upload setting only turns uploads off)
  UnavailableStorage = 2,          // the outbox in the data directory cannot be opened
  UnavailableNetworkLibrary = 3,   // the HTTP library could not be started
};
const char* AnalyticsDependencyStatusName(AnalyticsDependencyStatus status);

// The collector and the uploader's limits. Header values are secrets: they are sent, never
// logged, printed or written to the outbox.
struct AnalyticsSettings {
  // The OTLP/HTTP collector: a base address ("http://host:4318", "/v1/logs" is added) or the
  // full logs address. Empty: events stay in the outbox.
  std::string endpoint;
  std::vector<std::pair<std::string, std::string>> headers;
  std::size_t maxOutboxRecords = 10000;  // beyond this the oldest are dropped (and counted)
  std::size_t batchSize = 200;           // records per request
  double retryInitialSeconds = 1;        // the first back-off; doubles per failure
  double retryMaxSeconds = 300;          // back-off ceiling (Retry-After may ask for up to an hour)
  double requestTimeoutSeconds = 15;
  std::string serviceName = "swayshot";
  std::string serviceVersion = "0.1";

  static constexpr const char* kEndpointVariable = "SWAYSHOT_ANALYTICS_ENDPOINT";
  // "Name=value,Name2=value2", as OpenTelemetry's header variables are written.
  static constexpr const char* kHeadersVariable = "SWAYSHOT_ANALYTICS_HEADERS";

  // These settings with the environment's collector address and headers, where set.
  AnalyticsSettings WithEnvironment() const;
  // The address requests go to ("" when none is configured).
  std::string LogsUrl() const;
  // The ranges every number is held to (validate checks the settings asset against them).
  static constexpr double kMaxOutboxRecordsLimit = 1000000;
  static constexpr double kBatchSizeLimit = 10000;
  static constexpr double kMinRetrySeconds = 0.05;  // also the uploader's own floor on every wait
  static constexpr double kMaxRetrySeconds = 86400;
  static constexpr double kMinRequestTimeoutSeconds = 1;
  static constexpr double kMaxRequestTimeoutSeconds = 600;

  // The empty string when usable, else what is wrong (never quoting a header value or the
  // address's user name and password). A recording problem keeps events out of the outbox;
  // an upload problem only turns uploading off.
  std::string RecordingProblem() const;
  std::string UploadProblem() const;
  std::string Problem() const;
};

// "Name=value,Name2=value2" into pairs (values may hold '=', names are trimmed). Throws
// std::invalid_argument naming the entry's position, never its value.
std::vector<std::pair<std::string, std::string>> ParseHeaderList(const std::string& text);

// An address safe to show: scheme, host, port and path only, as libcurl reads it; a fixed
// text when it does not parse.
std::string RedactUrl(const std::string& url);

}  // namespace engine
