# scripts/contact-sheet.sh over a folder of one picture and one file that is
# none: it must exit 0 and say nothing on standard error (ImageMagick warns
# there when a label's font is missing, and the tile goes unlabelled).
#   cmake -DSCRIPT= -DPICT2PNG= -DPICTURE= -DWORK_DIR= -P contact_sheet.cmake
if(NOT EXISTS /usr/bin/montage-im6.q16)
  message(STATUS "no ImageMagick 6 montage: skipped")
  return()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/in)
file(COPY ${PICTURE} DESTINATION ${WORK_DIR}/in)
file(WRITE ${WORK_DIR}/in/junk.pict "not a picture")
execute_process(COMMAND ${CMAKE_COMMAND} -E env PICT2PNG=${PICT2PNG} sh ${SCRIPT} ${WORK_DIR}/in ${WORK_DIR}/sheet.png
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT EXISTS ${WORK_DIR}/sheet.png)
  message(FATAL_ERROR "contact-sheet.sh exited ${rc}:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
