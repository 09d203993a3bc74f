// The GLES 3.0 backend: shaders in GLSL ES 3.00.

#include "engine/render/GlApi.h"

namespace engine {

const GlBackend& GlesBackend() {
  // Fragment shaders have no default float precision in GLSL ES; mediump is enough for
  // colours, and what needs more (texture coordinates) asks for highp where it is declared.
  static const GlBackend kBackend{"GL ES 3.0", "#version 300 es\nprecision mediump float;\n"};
  return kBackend;
}

#if SWAYSHOT_GLES3_ONLY
const GlBackend& CurrentGlBackend() { return GlesBackend(); }
#endif

}  // namespace engine
