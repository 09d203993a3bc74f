#include "framework/debug/DebugCore.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include <CLI/CLI.hpp>

#include "engine/core/Log.h"
#include "engine/di/SignalBus.h"

namespace Tavrin::Debug {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Split as a shell splits: runs of white space part words; single quotes keep everything
// inside as it stands; double quotes keep everything but a backslash before " or \; outside
// quotes a backslash keeps the next character. A quoted empty word ("") is a word. A quote
// left open is refused with its column.
std::optional<std::vector<std::string>> SplitCommand(const std::string& command, std::string& error) {
  std::vector<std::string> args;
  std::string current;
  bool inWord = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (IsSpace(c)) {
      if (inWord) args.push_back(std::move(current));
      current.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      if (i + 1 < command.size()) current.push_back(command[++i]);
      continue;
    }
    if (c != '\'' && c != '"') {
      current.push_back(c);
      continue;
    }
    const std::size_t open = i;
    bool closed = false;
    for (++i; i < command.size(); ++i) {
      if (command[i] == c) {
        closed = true;
        break;
      }
      if (c == '"' && command[i] == '\\' && i + 1 < command.size() && (command[i + 1] == '"' || command[i + 1] == '\\')) ++i;
      current.push_back(command[i]);
    }
    if (!closed) {
      error = fmt::format("the command line has an open {} quote at column {} (expected a closing {})",
                          c == '"' ? "double" : "single", open + 1, c);
      return std::nullopt;
    }
  }
  if (inWord) args.push_back(std::move(current));
  return args;
}

// The parser's own words, to the console and to standard error (once: the log's console
// output already goes there when it is on).
void Report(const std::string& text, bool failed) {
  std::string trimmed = text;
  while (!trimmed.empty() && IsSpace(trimmed.back())) trimmed.pop_back();
  if (trimmed.empty()) return;
  if (!engine::Log::ConsoleEnabled()) std::cerr << trimmed << std::endl;
  if (failed)
    engine::Log::Error(std::string_view(trimmed));
  else
    engine::Log::Info(std::string_view(trimmed));
}

}  // namespace

std::vector<Commands::CommandType>& DebugCore::CommandTypes() {
  static std::vector<Commands::CommandType> types;
  return types;
}

void DebugCore::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void DebugCore::Execute(const std::string& command) {
  std::string splitError;
  std::optional<std::vector<std::string>> split = SplitCommand(command, splitError);
  if (!split) {
    Report(splitError, true);
    return;
  }
  std::vector<std::string> args = std::move(*split);

  CLI::App app("The debug console's commands", "");
  app.failure_message(CLI::FailureMessage::help);
  // Nothing at all asks for a verb; words that are no verb are named back as unexpected.
  app.require_subcommand(args.empty() ? 1 : 0, 1);
  const std::vector<Commands::CommandType> types = CommandTypes();  // a command may extend the list
  struct Verb {
    const Commands::CommandType* type = nullptr;
    CLI::App* app = nullptr;
    std::vector<std::string> values;
    std::vector<CLI::Option*> options;
  };
  std::vector<std::unique_ptr<Verb>> verbs;
  std::set<std::string> seen;
  for (const Commands::CommandType& type : types) {
    if (type.verb.empty() || !seen.insert(type.verb).second) continue;
    auto verb = std::make_unique<Verb>();
    verb->type = &type;
    verb->values.resize(type.values.size());
    try {
      verb->app = app.add_subcommand(type.verb, type.help);
      verb->app->failure_message(CLI::FailureMessage::help);
      for (std::size_t i = 0; i < type.values.size(); ++i) {
        const Commands::CommandValue& v = type.values[i];
        CLI::Option* o = verb->app->add_option(v.option ? "--" + v.name : v.name, verb->values[i], v.help);
        if (v.required) o->required();
        verb->options.push_back(o);
      }
    } catch (const CLI::ConstructionError& e) {
      engine::Log::Error("debug command type {} cannot be offered: {}", type.typeName, e.what());
      if (verb->app) app.remove_subcommand(verb->app);
      continue;
    }
    verbs.push_back(std::move(verb));
  }

  try {
    std::reverse(args.begin(), args.end());  // the parser takes them last first
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    CLI::App* where = &app;
    for (const auto& verb : verbs)
      if (verb->app->parsed()) where = verb->app;
    std::ostringstream out, err;
    const int code = where->exit(e, out, err);
    Report(out.str() + err.str(), code != 0);
    return;
  }

  for (const auto& verb : verbs) {
    if (!verb->app->parsed()) continue;
    if (!_bus) {
      engine::Log::Error("the debug core has no signal bus: \"{}\" was not run (is it listed in the signals installer?)",
                         verb->type->verb);
      return;
    }
    std::unique_ptr<Commands::ICommand> instance = verb->type->create();
    for (std::size_t i = 0; i < verb->options.size(); ++i)
      if (verb->options[i]->count() > 0) verb->type->values[i].assign(*instance, verb->values[i]);
    try {
      instance->Execute(*_bus);
    } catch (const std::exception& e) {
      // A command that fails (a signal this scene never declared) is reported, and play goes on.
      engine::Log::Exception(e);
    }
    return;
  }
}

}  // namespace Tavrin::Debug
