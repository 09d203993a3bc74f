// swayshot-tools analytics dump: prints what the analytics outbox holds, one JSON object a
// line: every event not yet sent (oldest first), then the user properties. A count goes to
// standard error. Reads the outbox without changing it, also while the game runs.

#include <iostream>
#include <optional>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/PathOptions.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/OtlpJson.h"
#include "engine/platform/PreferenceStore.h"
#include "tools/ToolCommand.h"

namespace {

std::string Quoted(const std::string& s) {
  std::string out;
  engine::otlp::AppendString(out, s);
  return out;
}

int RunDump(const std::string& dataDir) {
  const auto file = engine::DataDirectory(dataDir) / engine::AnalyticsOutbox::kFileName;
  if (!std::filesystem::exists(file)) {
    std::cerr << "swayshot-tools analytics dump: no analytics outbox at " << file.string() << "\n";
    return 1;
  }
  engine::AnalyticsOutbox outbox(file, engine::AnalyticsOutbox::Mode::ReadOnly);
  std::int64_t count = 0;
  for (std::optional<std::int64_t> after;;) {
    // In pages, so a large outbox never sits in memory whole.
    const auto page = outbox.Oldest(1000, after);
    std::size_t printed = 0;
    for (const auto& r : page) {
      std::cout << R"({"id":)" << r.id << R"(,"time_unix_nano":")" << r.timeUnixNano << R"(","session":)" << Quoted(r.session)
                << R"(,"event":)" << Quoted(r.name) << R"(,"attributes":)" << r.attributes << "}\n";
      after = r.id;
      ++printed;
    }
    count += static_cast<std::int64_t>(printed);
    if (printed == 0) break;
  }
  for (const auto& [name, value] : outbox.Properties())
    std::cout << R"({"user_property":)" << Quoted(name) << R"(,"value":)" << Quoted(value) << "}\n";
  std::cerr << count << " events waiting in " << file.string() << "; " << outbox.Dropped()
            << " dropped over the outbox's life when it was full\n";
  return 0;
}

tools::ToolCommand analytics{"analytics", "Analytics data kept on this machine", [](CLI::App& cmd) {
                               cmd.require_subcommand(1);
                               auto dataDir = std::make_shared<std::string>();
                               CLI::App* dump = cmd.add_subcommand("dump", "Print the events waiting in the outbox as JSON lines");
                               dump->add_option("--data-dir", *dataDir,
                                                "The game's data directory (default: the XDG data directory)")
                                   ->check(app::NonEmptyPath("a data folder"));
                               return [dataDir] { return RunDump(*dataDir); };
                             }};

}  // namespace
