#pragma once
// Limits that every OpenGL ES 3.0 device meets; the renderer keeps within them whatever the
// driver at hand would allow, so that what works here works on any phone.

namespace engine {

inline constexpr int kMaxTextureSize = 2048;               // GL_MAX_TEXTURE_SIZE is at least 2048
inline constexpr unsigned kMaxShortIndexVertices = 65536;  // 16-bit indices reach this many

}  // namespace engine
