# Every target of the project links tessel_warnings for its compile flags.
add_library(tessel_warnings INTERFACE)
target_compile_options(tessel_warnings INTERFACE -Wall -Wextra)
if(TESSEL_WERROR)
  target_compile_options(tessel_warnings INTERFACE -Werror)
endif()
