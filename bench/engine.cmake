# Throughput of the pitch engine: audio seconds processed per CPU second.
if(TARGET pitchengine_core)
  add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
  target_link_libraries(engine_bench PRIVATE pitchengine_core benchmark::benchmark tessel_warnings)
endif()
