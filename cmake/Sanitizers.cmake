if(NOT TESSEL_SANITIZE STREQUAL "")
  string(REPLACE ";" "," _tessel_san "${TESSEL_SANITIZE}")
  add_compile_options(-fsanitize=${_tessel_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_tessel_san})
endif()
# Coverage for libFuzzer in every object; only the fuzz targets link the
# fuzzer's own main.
if(TESSEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSEL_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
