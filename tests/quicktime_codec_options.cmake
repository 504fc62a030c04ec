# Configures the tree (no tests, no tools) as a user without one codec
# library would: the configure must fail and name the option that turns the
# codec off; with the option off it must succeed and say the codec is left out.
#   cmake -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -P quicktime_codec_options.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(common -S ${SOURCE_DIR} -G ${GENERATOR} -DPICTFILTER_BUILD_TESTS=OFF -DPICTFILTER_BUILD_TOOLS=OFF
  -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON)
execute_process(COMMAND ${CMAKE_COMMAND} ${common} -B ${WORK_DIR}/missing
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "configured without the GIF library and no -DPICTFILTER_QUICKTIME_GIF=OFF:\n${out}")
endif()
string(REGEX REPLACE "[ \n]+" " " err_flat "${err}")
if(NOT err_flat MATCHES "GIF library, not found" OR NOT err_flat MATCHES "-DPICTFILTER_QUICKTIME_GIF=OFF")
  message(FATAL_ERROR "the configure error does not name the library and its option:\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${common} -B ${WORK_DIR}/off -DPICTFILTER_QUICKTIME_GIF=OFF
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "-DPICTFILTER_QUICKTIME_GIF=OFF did not configure:\n${out}${err}")
endif()
string(REGEX MATCHALL "QuickTime image codecs[^\n]*" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 1 OR NOT lines MATCHES "jpeg png tiff avcodec \\(left out: gif,")
  message(FATAL_ERROR "expected one codec line, gif left out; got ${count}: ${lines}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
