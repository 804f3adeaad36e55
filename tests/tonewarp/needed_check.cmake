# The module needs no X library: it opens libxcb itself when an editor is
# attached on X11, so it loads on a machine without one.
# -DMODULE=<path to pitch_tonewarp.so>
execute_process(COMMAND readelf -d ${MODULE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf -d ${MODULE} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "no NEEDED entries read from ${MODULE}")
endif()
foreach(entry IN LISTS needed)
  if(entry MATCHES "lib(X|xcb)[^]]*")
    message(FATAL_ERROR "the module needs an X library: ${entry}")
  endif()
endforeach()
message(STATUS "${needed}")
