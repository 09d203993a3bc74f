# SDL2_mixer as built for the web (static only), under the name the game links on every build.
include("${SWAYSHOT_WEB_LIBS}/lib/cmake/SDL2_mixer/SDL2_mixerConfig.cmake")
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED GLOBAL)
  set_property(TARGET SDL2_mixer::SDL2_mixer PROPERTY INTERFACE_LINK_LIBRARIES SDL2_mixer::SDL2_mixer-static)
endif()
