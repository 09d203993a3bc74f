#pragma once
// The one place the renderer's sources get GL from. The renderer speaks the OpenGL ES 3.0 API
// only, so that it runs unchanged on phones. With SWAYSHOT_GLES3_ONLY it is compiled against
// the GLES 3.0 headers alone and linked to libGLESv2, as on Android, which proves that no
// desktop-only call or enum has crept in; otherwise epoxy loads the same entry points from
// whichever GL the window offers (ES 3.x, or desktop 3.3 core as a fallback).

#if SWAYSHOT_GLES3_ONLY
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include "engine/render/GlLimits.h"

namespace engine {

// What differs between the GL flavours the renderer runs on: only the shader preamble.
struct GlBackend {
  const char* name;
  const char* shaderPreamble;  // the #version line and default precisions
};

// GLES 3.0 (GlesBackend.cpp), the renderer's own flavour.
const GlBackend& GlesBackend();
// The flavour of the context current on this thread: GLES unless the desktop fallback
// (desktop/GlDesktopBackend.cpp, left out of GLES-only builds) finds a desktop GL context.
const GlBackend& CurrentGlBackend();

}  // namespace engine
