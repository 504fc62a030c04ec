# Decodes every real picture with the Windows DLL (under the emulator) and with
# the native Linux library, and requires the same line hashes for each.
#   cmake -DEMULATOR=wine -DHASHER=x.exe -DLIBRARY=x.dll
#         -DNATIVE_HASHER=x -DNATIVE_LIBRARY=x.so -DPICTURES=dir -P compare_line_hashes.cmake
if(NOT "$ENV{PICTFILTER_CORPUS_DIR}" STREQUAL "")
  set(PICTURES "$ENV{PICTFILTER_CORPUS_DIR}/real")
endif()
if(NOT EXISTS "${PICTURES}/SOURCES.tsv")
  # Reported as skipped by the test's SKIP_REGULAR_EXPRESSION.
  message("SKIPPED: corpus not found at ${PICTURES}: set PICTFILTER_CORPUS_DIR to the directory holding real/")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/script_helpers.cmake)
pict_corpus_pictures(pictures ${PICTURES})
list(LENGTH pictures count)
if(count EQUAL 0)
  message("SKIPPED: no pictures in ${PICTURES} (set PICTFILTER_CORPUS_DIR)")
  return()
endif()

function(hashes out)
  execute_process(COMMAND ${ARGN} ${pictures}
                  OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

hashes(windows ${EMULATOR} ${HASHER} ${LIBRARY})
hashes(native ${NATIVE_HASHER} ${NATIVE_LIBRARY})

string(REGEX MATCHALL "[^\n]+" rows "${windows}")
list(LENGTH rows got)
if(NOT got EQUAL count)
  message(FATAL_ERROR "${got} results for ${count} pictures:\n${windows}")
endif()
if(NOT windows MATCHES "open=0\tlines=[1-9]")
  message(FATAL_ERROR "no picture delivered any line:\n${windows}")
endif()
if(NOT windows STREQUAL native)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/line_hashes_windows.txt "${windows}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/line_hashes_native.txt "${native}")
  message(FATAL_ERROR "the builds deliver different lines; see line_hashes_windows.txt and "
                      "line_hashes_native.txt in ${CMAKE_CURRENT_BINARY_DIR}")
endif()
message(STATUS "${count} pictures decode to the same lines:\n${windows}")
