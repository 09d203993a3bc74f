// The web backend of IUrlOpener: a new tab, opened with noopener so that the page it shows
// cannot reach back into the game's page.

#include <emscripten.h>

#include "engine/core/Log.h"
#include "engine/platform/UrlOpener.h"

// With noopener, window.open gives null even when the tab opened: a blocked pop-up cannot be
// told apart, so only a thrown error counts as a failure.
EM_JS(int, swayshot_js_open_tab, (const char* url), {
  try {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    return 1;
  } catch (e) {
    return 0;
  }
});

namespace engine {

namespace {

class TabUrlOpener final : public IUrlOpener {
 public:
  bool OpenUrl(const std::string& url) override {
    if (!IsWebAddress(url)) {
      Log::Error("not opening '{}': only http and https addresses are opened", url);
      return false;
    }
    const int ok = swayshot_js_open_tab(url.c_str());
    if (!ok) Log::Warning("cannot open {}: the browser refused a new tab; open the address yourself", url);
    return ok != 0;
  }
};

}  // namespace

std::unique_ptr<IUrlOpener> CreatePlatformUrlOpener() { return std::make_unique<TabUrlOpener>(); }

}  // namespace engine
