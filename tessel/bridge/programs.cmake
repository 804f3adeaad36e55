# Factory programs: the program-change parameter and the selection hand-over.
add_library(tessel_programs STATIC ${CMAKE_CURRENT_LIST_DIR}/programs.cpp)
target_include_directories(tessel_programs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tessel_programs PUBLIC tessel_base tessel_param tessel_vst3 PRIVATE tessel_warnings)
