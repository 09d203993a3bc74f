include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
set(nlohmann_json_FOUND TRUE)
