#pragma once
// OpenTelemetry log records in the OTLP/HTTP JSON encoding, written by hand so that the
// main loop pays only for appending a few strings. Strings that are not valid UTF-8 have
// the bad bytes replaced (U+FFFD): a collector refuses a body that is not, and a refused
// batch would hold up every event behind it.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/AnalyticsTypes.h"

namespace engine::otlp {

// Appends `text` as a JSON string literal.
void AppendString(std::string& out, std::string_view text);
// The parameters as an OTLP attribute list: [{"key":..,"value":{"stringValue":..}}, ...].
std::string Attributes(std::span<const AnalyticsParam> params);

constexpr const char* kEventNameKey = "event.name";
constexpr const char* kSessionKey = "session.id";
constexpr const char* kUserPropertyPrefix = "user.";
constexpr const char* kScopeName = "swayshot.analytics";

// One export request: a resource per run of records of one session (service, session id and
// the user properties), the records in order, each with the event name as its body and as
// the first attribute.
std::string LogsRequest(std::span<const OutboxRecord> records, const std::vector<std::pair<std::string, std::string>>& properties,
                        const AnalyticsSettings& settings);

}  // namespace engine::otlp
