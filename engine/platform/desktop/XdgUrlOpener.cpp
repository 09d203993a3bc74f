/*
 * Opens a web address by starting an external program, without waiting for it to finish. OpenUrl
 * checks the address first, then finds the program and spawns it with the address as its only
 * argument. The process ids collect in _children, from which Reap removes finished ones on the
 * next request and on destruction.
 */
#include "engine/platform/desktop/XdgUrlOpener.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

// Directories can pass the X_OK test too, as it means searchable for them, so they are ruled out
// separately.
bool Executable(const std::filesystem::path& p) { return ::access(p.c_str(), X_OK) == 0 && !std::filesystem::is_directory(p); }

// The program's full path: as given when it has a slash, else the first match on PATH.
std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return Executable(program) ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty PATH entry traditionally means the current directory; it is skipped here.
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (Executable(candidate)) return candidate.string();
  }
  return {};
}

}  // namespace

XdgUrlOpener::~XdgUrlOpener() { Reap(); }

// WNOHANG makes waitpid return 0 for a child still running, which stays listed; ECHILD means there
// is no such child left to wait for.
std::size_t XdgUrlOpener::Reap() {
  std::erase_if(_children, [](pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
  return _children.size();
}

bool XdgUrlOpener::OpenUrl(const std::string& url) {
  Reap();
  if (!IsWebAddress(url)) {
    Log::Error("not opening '{}': only http and https addresses are opened", url);
    return false;
  }
  const std::string program = FindProgram(_program);
  if (program.empty()) {
    Log::Warning("cannot open {}: '{}' was not found; open the address in a browser yourself", url, _program);
    return false;
  }
  // The address is one argument of its own; it starts with the scheme, never with a dash.
  std::string arg0 = _program, arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so err is used and not errno.
  const int err = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) {
    Log::Warning("cannot open {}: starting '{}' failed: {}", url, program, std::strerror(err));
    return false;
  }
  _children.push_back(pid);
  return true;
}

std::unique_ptr<IUrlOpener> CreatePlatformUrlOpener() { return std::make_unique<XdgUrlOpener>(); }

}  // namespace engine
