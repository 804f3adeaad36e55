# The plug-in's process against the engine alone; hosts the built bundle
# with the test host.
if(TARGET pitch_tonewarp AND TARGET test_support)
  add_executable(plugin_bench ${CMAKE_CURRENT_LIST_DIR}/plugin_bench.cpp)
  target_link_libraries(plugin_bench PRIVATE tonewarp_core test_support benchmark::benchmark tessel_warnings)
  target_compile_definitions(plugin_bench PRIVATE BUNDLE_DIR="${CMAKE_BINARY_DIR}/pitch_tonewarp.vst3")
  add_dependencies(plugin_bench pitch_tonewarp)
endif()
