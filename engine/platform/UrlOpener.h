#pragma once
// Opening a web address in the system browser. One interface, one file per backend
// (xdg-open on the desktop, a new tab in a browser). Only http and https addresses are opened: anything else could
// start a program or read a local file, so it is logged and ignored.

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  // Hands `url` to the system browser; false (with a log line) when it was refused or
  // nothing could open it. Never blocks on the browser.
  virtual bool OpenUrl(const std::string& url) = 0;
};

// An absolute http:// or https:// address with a host and no spaces or control characters.
bool IsWebAddress(std::string_view url);

// The platform's opener (on the desktop: xdg-open, found on PATH; in a browser: a new tab).
std::unique_ptr<IUrlOpener> CreatePlatformUrlOpener();

}  // namespace engine
