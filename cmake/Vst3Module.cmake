include_guard(GLOBAL)

# tessel_add_vst3_module(<target>
#     SOURCES <src>...              the module's own sources
#     [LINK_LIBRARIES <lib>...]     linked normally
#     [WHOLE_ARCHIVE <lib>...]      linked whole, so that their static
#                                   initialisers (product registration) run
#     [BUNDLE_DIR <dir>])           puts the binary in <dir>/<target>.vst3
#
# Builds a MODULE library with hidden visibility that exports only
# GetPluginFactory and the entry pairs (bundleEntry/bundleExit, and on
# Linux ModuleEntry/ModuleExit). The exports wait until the module's last
# static initialiser has run; that initialiser comes from
# tessel_module_ready, which is linked after everything else. Libraries
# given under WHOLE_ARCHIVE must not also reach the module normally.

function(tessel_add_vst3_module target)
  cmake_parse_arguments(ARG "" "BUNDLE_DIR" "SOURCES;LINK_LIBRARIES;WHOLE_ARCHIVE" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "tessel_add_vst3_module(${target}): SOURCES is required")
  endif()

  add_library(${target} MODULE ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tessel/bridge/module_exports.cpp)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE tessel_bridge tessel_warnings ${ARG_LINK_LIBRARIES})
  foreach(lib IN LISTS ARG_WHOLE_ARCHIVE)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  # Last on the link line, so its initialiser runs after all the others.
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tessel_module_ready>")

  if(APPLE)
    set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vst3_exports_macos.txt)
    target_link_options(${target} PRIVATE "LINKER:-exported_symbols_list,${exports}")
  else()
    set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vst3_exports_linux.map)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${exports}")
    # Module state is never destroyed (tessel/base/immortal.h); the module
    # stays mapped after a dlclose, so that state is neither leaked nor
    # built again when the host loads the module once more.
    target_link_options(${target} PRIVATE "LINKER:-z,nodelete")
    if(TESSEL_SANITIZE STREQUAL "")
      # Unresolved symbols fail the build, not the host's dlopen.
      target_link_options(${target} PRIVATE "LINKER:-z,defs")
    endif()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})

  if(ARG_BUNDLE_DIR)
    if(APPLE)
      set(bin_dir ${ARG_BUNDLE_DIR}/${target}.vst3/Contents/MacOS)
      set_target_properties(${target} PROPERTIES SUFFIX "")
    else()
      set(bin_dir ${ARG_BUNDLE_DIR}/${target}.vst3/Contents/x86_64-linux)
      set_target_properties(${target} PROPERTIES SUFFIX ".so")
    endif()
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${bin_dir})
  endif()
endfunction()
