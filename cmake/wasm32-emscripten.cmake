# The web build: WebAssembly and WebGL 2 with Debian's emscripten (`make web` uses this file
# through the `web` preset). The C libraries come from SWAYSHOT_WEB_LIBS, the folder that
# scripts/install-deps.sh web builds them into; the header-only libraries come from the host's
# Debian packages through cmake/web/. emscripten's own ports are never used (they download).

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT SWAYSHOT_WEB_LIBS)
  set(SWAYSHOT_WEB_LIBS "$ENV{SWAYSHOT_WEB_LIBS}")
endif()
if(NOT SWAYSHOT_WEB_LIBS OR NOT EXISTS "${SWAYSHOT_WEB_LIBS}/.complete")
  message(FATAL_ERROR "SWAYSHOT_WEB_LIBS ('${SWAYSHOT_WEB_LIBS}') is not a folder of built web libraries: "
                      "run scripts/install-deps.sh web (make web does) and pass the folder it prints")
endif()
set(SWAYSHOT_WEB_LIBS "${SWAYSHOT_WEB_LIBS}" CACHE PATH "The C libraries built for the web (scripts/build-web-libs.sh)")
set(SWAYSHOT_PLATFORM web CACHE STRING "The platform backends to build (engine/platform/<name>)")
# WebGL 2 is OpenGL ES 3.0.
set(SWAYSHOT_GLES3_ONLY ON CACHE BOOL "" FORCE)

# emscripten confines every search to its sysroot; the libraries' folder is searched too.
list(APPEND CMAKE_FIND_ROOT_PATH "${SWAYSHOT_WEB_LIBS}" "${CMAKE_CURRENT_LIST_DIR}/web")
list(APPEND CMAKE_PREFIX_PATH "${SWAYSHOT_WEB_LIBS}")
# The header-only libraries' package files (the host's own name compiled libraries).
foreach(pkg glm spdlog nlohmann_json CLI11)
  set(${pkg}_DIR "${CMAKE_CURRENT_LIST_DIR}/web" CACHE PATH "" FORCE)
endforeach()
# SDL2 ours, not the config in emscripten's sysroot, which asks for its port (-sUSE_SDL=2).
set(SDL2_DIR "${SWAYSHOT_WEB_LIBS}/lib/cmake/SDL2" CACHE PATH "" FORCE)
set(SDL2_mixer_DIR "${CMAKE_CURRENT_LIST_DIR}/web/SDL2_mixer" CACHE PATH "" FORCE)
# pkg-config reads only the web's .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${SWAYSHOT_WEB_LIBS}/lib/pkgconfig:${CMAKE_CURRENT_LIST_DIR}/web/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Exceptions are off in emscripten by default. clang 14 turns the coroutines' symmetric
# transfer into forced tail calls, which need the tail-call feature on every file and the link.
set(CMAKE_C_FLAGS_INIT "-fexceptions -mtail-call")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -mtail-call")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -mtail-call")
