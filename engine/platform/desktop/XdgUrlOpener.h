#pragma once
// The desktop backend of IUrlOpener: starts xdg-open with the address as its one argument
// (posix_spawn with an argument list, never a shell) and reaps finished children later, so
// the frame loop never waits for the browser.

#include <string>
#include <vector>

#include <sys/types.h>

#include "engine/platform/UrlOpener.h"

namespace engine {

class XdgUrlOpener : public IUrlOpener {
 public:
  // `program` is looked up on PATH unless it contains a slash.
  explicit XdgUrlOpener(std::string program = "xdg-open") : _program(std::move(program)) {}
  ~XdgUrlOpener() override;

  bool OpenUrl(const std::string& url) override;
  // Collects the exit of finished children; gives how many are still running.
  std::size_t Reap();

 private:
  std::string _program;
  std::vector<pid_t> _children;
};

}  // namespace engine
