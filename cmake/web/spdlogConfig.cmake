include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
set(spdlog_FOUND TRUE)
