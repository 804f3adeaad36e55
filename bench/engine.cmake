# Throughput of the pitch engine: audio seconds processed per CPU second,
# beside Rubber Band's real-time stretcher where it is installed. Rubber Band
# is linked into this benchmark only.
if(TARGET pitchengine_core)
  add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
  target_link_libraries(engine_bench PRIVATE pitchengine_core benchmark::benchmark tessel_warnings)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(RUBBERBAND QUIET IMPORTED_TARGET rubberband>=3.0)
  endif()
  if(RUBBERBAND_FOUND)
    target_link_libraries(engine_bench PRIVATE PkgConfig::RUBBERBAND)
    target_compile_definitions(engine_bench PRIVATE TESSEL_BENCH_RUBBERBAND)
  else()
    message(STATUS "Rubber Band not found: engine_bench measures the engine alone")
  endif()
endif()
