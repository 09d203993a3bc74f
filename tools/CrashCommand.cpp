// swayshot-tools crash list / crash show ID: the crash records waiting in the data folder, to be
// sent at the game's next start, with their stacks named.

#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "engine/platform/CrashReports.h"
#include "engine/platform/PreferenceStore.h"
#include "tools/ToolCommand.h"

namespace {

// Whole seconds are kept and the rest is cut off: 1700000000999999999 becomes 1700000000, printed
// as "2023-11-14 22:13:20 UTC". gmtime_r gives UTC whatever the machine's time zone, and the text
// fits the buffer with its 23 characters and terminator.
std::string When(std::int64_t unixNano) {
  const std::time_t t = static_cast<std::time_t>(unixNano / 1000000000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

int RunList(const std::string& dataDir) {
  const engine::CrashReports reports(engine::DataDirectory(dataDir));
  const auto waiting = reports.Waiting();
  if (waiting.empty()) {
    std::cout << "no crash records in " << reports.Folder().string() << "\n";
    return 0;
  }
  int status = 0;
  for (const auto& file : waiting) {
    // The file name without its extension is the id, the same text that Read takes here and that
    // crash show expects from the user.
    const std::string id = file.stem().string();
    try {
      const engine::CrashRecord r = reports.Read(id);
      std::cout << fmt::format("{}  {}  {} {}: {}  build {}  replay {}\n", id, When(r.timeUnixNano), r.kind, r.type, r.message,
                               r.buildId, r.replayId.empty() ? "-" : r.replayId);
    } catch (const engine::CrashRecordError& e) {
      // One unreadable record gets its own line and the loop goes on, so the others are still
      // listed. The exit status of 1 then tells scripts that the list was not complete.
      std::cout << id << "  unreadable: " << e.what() << "\n";
      status = 1;
    }
  }
  return status;
}

int RunShow(const std::string& dataDir, const std::string& id) {
  // Reading comes before any printing, so an unknown or damaged record puts its message on
  // standard error without half a report on standard output.
  try {
    const engine::CrashRecord r = engine::CrashReports(engine::DataDirectory(dataDir)).Read(id);
    std::cout << fmt::format("crash {}\ntime: {}\nbuild: {}\nwhat: {} {}: {}\nreplay: {} (frame {})\nstack:\n{}\nlast log lines:\n",
                             id, When(r.timeUnixNano), r.buildId, r.kind, r.type, r.message, r.replayId.empty() ? "-" : r.replayId,
                             r.frame, engine::NamedStack(r));
    for (const std::string& line : r.log) std::cout << "  " << line << "\n";
    return 0;
  } catch (const engine::CrashRecordError& e) {
    std::cerr << "crash show: " << e.what() << "\n";
    return 1;
  }
}

tools::ToolCommand crash{"crash", "The crash records waiting to be sent: crash list, crash show ID", [](CLI::App& cmd) {
                           auto dataDir = std::make_shared<std::string>();
                           auto id = std::make_shared<std::string>();
                           // Holds the chosen subcommand: 1 for list, 2 for show. The callbacks
                           // set it while the command line is parsed, and the returned function
                           // reads it afterwards.
                           auto which = std::make_shared<int>(0);
                           cmd.add_option("--data-dir", *dataDir, "The game's data directory (default: the XDG data directory)");
                           // Exactly one subcommand must be given, so the 0 that `which` starts
                           // with never reaches the choice below, where anything but 1 means show.
                           cmd.require_subcommand(1);
                           cmd.add_subcommand("list", "List the records waiting")->callback([which] { *which = 1; });
                           auto* show = cmd.add_subcommand("show", "Show one record with its stack named");
                           show->add_option("id", *id, "The record's id, as crash list prints it")->required();
                           show->callback([which] { *which = 2; });
                           return [dataDir, id, which] { return *which == 1 ? RunList(*dataDir) : RunShow(*dataDir, *id); };
                         }};

}  // namespace
