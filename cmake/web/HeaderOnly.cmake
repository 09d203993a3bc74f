# The header-only libraries of the web build, from the host's Debian packages. They are reached
# through a folder of links that holds only them: never /usr/include itself, whose C library
# headers are the host's, not emscripten's.
include_guard(GLOBAL)

set(SWAYSHOT_HOST_HEADERS "${CMAKE_BINARY_DIR}/web-host-headers")
foreach(dir glm nlohmann CLI spdlog fmt tweeny)
  if(NOT EXISTS "${SWAYSHOT_HOST_HEADERS}/${dir}")
    file(MAKE_DIRECTORY "${SWAYSHOT_HOST_HEADERS}")
    file(CREATE_LINK "/usr/include/${dir}" "${SWAYSHOT_HOST_HEADERS}/${dir}" SYMBOLIC)
  endif()
endforeach()

foreach(target glm::glm nlohmann_json::nlohmann_json CLI11::CLI11 spdlog::spdlog)
  if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${SWAYSHOT_HOST_HEADERS}")
  endif()
endforeach()
# spdlog and fmt as headers only: fmt from its package, not spdlog's bundled copy.
set_property(TARGET spdlog::spdlog PROPERTY INTERFACE_COMPILE_DEFINITIONS SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
