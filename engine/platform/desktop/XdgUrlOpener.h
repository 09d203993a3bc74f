#pragma once
// The desktop backend of IUrlOpener: starts xdg-open with the address as its one argument
// (posix_spawn with an argument list, never a shell) and reaps finished children from Poll,
// so the frame loop never waits for the browser and no child is left defunct. xdg-open's
// exit status says whether a browser took the address.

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
  void OpenUrlThen(const std::string& url, const Done& done) override;
  void Poll() override { Reap(); }
  // Collects the exit of finished children and tells their `done`; gives how many are still
  // running.
  std::size_t Reap();

 private:
  struct Child {
    pid_t pid;
    std::string url;
    Done done;
  };
  bool Start(const std::string& url, Done done);

  std::string _program;
  std::vector<Child> _children;
};

}  // namespace engine
