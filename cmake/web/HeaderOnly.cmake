# The header-only libraries of the web build, from the host's Debian packages. They are reached
# through a folder of links that holds only them: never /usr/include itself, whose C library
# headers are the host's, not emscripten's.
include_guard(GLOBAL)

set(_headers "${CMAKE_BINARY_DIR}/web-host-headers")
foreach(dir glm nlohmann CLI spdlog fmt tweeny)
  if(NOT EXISTS "${_headers}/${dir}")
    file(MAKE_DIRECTORY "${_headers}")
    file(CREATE_LINK "/usr/include/${dir}" "${_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()

function(_swayshot_header_only name)
  if(NOT TARGET ${name})
    add_library(${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_headers}" ${ARGN})
  endif()
endfunction()

_swayshot_header_only(glm::glm)
_swayshot_header_only(nlohmann_json::nlohmann_json)
_swayshot_header_only(CLI11::CLI11)
# spdlog and fmt as headers only: fmt from its package, not spdlog's bundled copy.
_swayshot_header_only(spdlog::spdlog INTERFACE_COMPILE_DEFINITIONS "SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")
