include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
set(glm_FOUND TRUE)
