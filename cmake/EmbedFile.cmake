include_guard(GLOBAL)

# tessel_embed_file(<output.cpp> FILE <input> FUNCTION <qualified name> HEADER <include>)
#
# Generates, at build time, a source that defines
#     std::span<const uint8_t> <qualified name>()
# over a copy of <input>'s bytes, so a module carries the file instead of
# reading it at run time. <include> is the header that declares the function.
function(tessel_embed_file output)
  cmake_parse_arguments(ARG "" "FILE;FUNCTION;HEADER" "" ${ARGN})
  if(NOT ARG_FILE OR NOT ARG_FUNCTION OR NOT ARG_HEADER)
    message(FATAL_ERROR "tessel_embed_file(${output}): FILE, FUNCTION and HEADER are required")
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_FILE} -DOUTPUT=${output} -DFUNCTION=${ARG_FUNCTION}
            -DHEADER=${ARG_HEADER} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_file.cmake
    DEPENDS ${ARG_FILE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_file.cmake
    COMMENT "Embedding ${ARG_FILE}"
    VERBATIM)
endfunction()
