# Runs the dial generator and compares its output with the committed strip.
execute_process(COMMAND ${TOOL} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "transpona-dial failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ASSET} ${OUTPUT} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${ASSET} differs from what transpona-dial makes; run the regenerate-dial-art target")
endif()
