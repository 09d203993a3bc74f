include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
set(CLI11_FOUND TRUE)
