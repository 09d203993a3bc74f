# Helpers shared by every folder's CMakeLists.txt.

# Adds each listed sub-folder that has a CMakeLists.txt of its own.
function(swayshot_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# swayshot_module(NAME name [DIRS d...] [LIBS l...] [PRIVATE_LIBS l...])
# A static library made of every .cpp in the current folder (and the listed sub-folders).
# Include paths start at the repository root: #include "engine/core/World.h".
function(swayshot_module)
  cmake_parse_arguments(M "" "NAME" "DIRS;LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(d ${M_DIRS})
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${more})
  endforeach()
  add_library(${M_NAME} STATIC ${srcs})
  target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${M_NAME} PUBLIC ${M_LIBS} PRIVATE ${M_PRIVATE_LIBS})
endfunction()

# swayshot_test(NAME name LIBS l... [SOURCES s...])
# One GoogleTest binary of every *_test.cpp in the current folder (plus SOURCES).
function(swayshot_test)
  cmake_parse_arguments(T "" "NAME" "LIBS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${T_NAME} ${srcs} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    SWAYSHOT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SWAYSHOT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # GoogleTest, glm and the world are in nearly every test file: parse them once per binary.
  target_precompile_headers(${T_NAME} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory>
    <functional> <filesystem> <glm/glm.hpp> "${PROJECT_SOURCE_DIR}/tests/support/TestWorld.h")
  gtest_discover_tests(${T_NAME} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SWAYSHOT_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endfunction()
