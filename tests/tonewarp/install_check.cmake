# Installs the build tree and checks where the bundle went.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DMODE=prefix|home -P install_check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
if(MODE STREQUAL "prefix")
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  set(vst3 ${WORK_DIR}/prefix/lib/vst3)
else()
  # The default prefix: the bundle goes to ~/.vst3. DESTDIR keeps every
  # other rule of the tree away from the real system.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK_DIR}/home DESTDIR=${WORK_DIR}/dest
                          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  set(vst3 ${WORK_DIR}/dest${WORK_DIR}/home/.vst3)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()

set(module ${vst3}/pitch_tonewarp.vst3/Contents/x86_64-linux/pitch_tonewarp.so)
set(engine ${vst3}/pitch_tonewarp.vst3/Contents/Resources/tonewarp/libtessel-pitch141.so)
foreach(f ${module} ${engine})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(SIZE ${BUILD_DIR}/pitch_tonewarp.vst3/Contents/x86_64-linux/pitch_tonewarp.so built_size)
file(SIZE ${module} installed_size)
if(NOT built_size EQUAL installed_size)
  message(FATAL_ERROR "installed module differs from the built one")
endif()
if(MODE STREQUAL "home" AND EXISTS ${WORK_DIR}/dest/usr/local/lib/vst3/pitch_tonewarp.vst3)
  message(FATAL_ERROR "bundle installed under the default prefix instead of ~/.vst3")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
