// The desktop fallback: a GL 3.3 core context, where the window system offers no GL ES 3.
// The renderer's calls are all GLES 3.0 ones, which GL 3.3 core also has; only the shader
// version line differs. Left out of builds with SWAYSHOT_GLES3_ONLY (and so of phones).

#include <epoxy/gl.h>

#include "engine/render/GlApi.h"

namespace engine {

namespace {
const GlBackend& DesktopGlBackend() {
  static const GlBackend kBackend{"GL 3.3 core", "#version 330 core\n"};
  return kBackend;
}
}  // namespace

const GlBackend& CurrentGlBackend() { return epoxy_is_desktop_gl() ? DesktopGlBackend() : GlesBackend(); }

}  // namespace engine
