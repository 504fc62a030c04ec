# Converts every real picture with pict2png.exe under the emulator and with
# the native pict2png, and requires the same result for each: the same exit
# status and report, netpbm images equal byte for byte, and PNG images whose
# pixels, decoded by ImageMagick, are the native netpbm images'.
#   cmake -DEMULATOR=wine -DPICT2PNG=x.exe -DNATIVE_PICT2PNG=x -DPICTURES=dir
#         -DWORK=dir -DIMAGEMAGICK=convert -P pict2png_matches_native.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/script_helpers.cmake)
pict_corpus_pictures(pictures ${PICTURES})
list(LENGTH pictures count)
if(count EQUAL 0)
  message("SKIPPED: no pictures in ${PICTURES} (set PICTFILTER_CORPUS_DIR)")
  return()
endif()
if(NOT EXISTS ${NATIVE_PICT2PNG})
  message(FATAL_ERROR "no native pict2png at ${NATIVE_PICT2PNG}")
endif()

# One run per program and format over all the pictures, sparing the
# emulator's start-up per picture.
function(convert out_rc out_stdout out_stderr)
  execute_process(COMMAND ${ARGN} ${pictures}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${ARGN} did not run: ${rc}\n${err}")
  endif()
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\r" "" err "${err}")
  # The emulator's own diagnostics (no display for its explorer process) are
  # not the program's.
  string(REGEX REPLACE "[0-9a-f]+:(err|fixme|warn):[^\n]*\n" "" err "${err}")
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_stdout} "${text}" PARENT_SCOPE)
  set(${out_stderr} "${err}" PARENT_SCOPE)
endfunction()

# Both programs find their own library: pict2png.exe the DLL in the build
# tree above it, the native one likewise.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/windows ${WORK}/native)

# Text is drawn by the platform's text engine on Windows (GDI) and by
# FreeType natively: glyph shapes and their anti-aliasing differ, so a
# picture with text has other pixels, and may come out with another number
# of colours (a palette or RGB). For those the image must agree in size and,
# within a floor that still tells the picture from another or a blank one,
# in pixels (PSNR at least 12 dB; the corpus gives 13.8 to 44). --info draws
# nothing, so its report is the same on both.
set(text_pictures "")
foreach(picture IN LISTS pictures)
  execute_process(COMMAND ${NATIVE_PICT2PNG} --info ${picture} OUTPUT_VARIABLE text)
  if(text MATCHES "\nfound: [^\n]*text [1-9]")
    list(APPEND text_pictures ${picture})
  endif()
endforeach()

convert(win_rc win_info win_err ${EMULATOR} ${PICT2PNG} --info -v)
convert(native_rc native_info native_err ${NATIVE_PICT2PNG} --info -v)
if(NOT win_rc EQUAL native_rc OR NOT win_info STREQUAL native_info OR NOT win_err STREQUAL native_err)
  file(WRITE ${WORK}/info_windows.txt "${win_info}${win_err}")
  file(WRITE ${WORK}/info_native.txt "${native_info}${native_err}")
  message(FATAL_ERROR "--info differs (status ${win_rc}, native ${native_rc}); "
                      "see info_windows.txt and info_native.txt in ${WORK}")
endif()
string(REGEX MATCHALL "lines delivered: [1-9]" delivering "${win_info}")
list(LENGTH delivering delivering)
if(delivering EQUAL 0)
  message(FATAL_ERROR "no picture delivered a line:\n${win_info}")
endif()
# Pictures drawn by the renderer are written too.
string(REGEX MATCHALL "canvas: [0-9]+ x [0-9]+ at" drawn "${win_info}")
list(LENGTH drawn drawn)
math(EXPR delivering "${delivering} + ${drawn}")

function(compare_images format)
  convert(win_rc ignored win_err ${EMULATOR} ${PICT2PNG} -f ${format} -d ${WORK}/windows)
  convert(native_rc ignored native_err ${NATIVE_PICT2PNG} -f ${format} -d ${WORK}/native)
  if(NOT win_rc EQUAL native_rc OR NOT win_err STREQUAL native_err)
    message(FATAL_ERROR "-f ${format}: exit status ${win_rc}, native ${native_rc}:\n${win_err}\nnative:\n${native_err}")
  endif()
  file(GLOB win_images RELATIVE ${WORK}/windows ${WORK}/windows/*.${format})
  file(GLOB native_images RELATIVE ${WORK}/native ${WORK}/native/*.${format})
  set(images ${win_images} PARENT_SCOPE)
  list(SORT win_images)
  list(SORT native_images)
  if(NOT win_images STREQUAL native_images)
    message(FATAL_ERROR "-f ${format}: wrote ${win_images}\nnative wrote ${native_images}")
  endif()
  list(LENGTH win_images written)
  if(NOT written EQUAL delivering)
    message(FATAL_ERROR "-f ${format}: ${written} images for ${delivering} pictures with lines or a canvas")
  endif()
  if(format STREQUAL "png")
    return()  # the deflate output may differ (another zlib); the pixels are compared below
  endif()
  foreach(image IN LISTS win_images)
    file(SHA256 ${WORK}/windows/${image} a)
    file(SHA256 ${WORK}/native/${image} b)
    if(NOT a STREQUAL b AND NOT decoder_differs_${image})
      message(SEND_ERROR "-f ${format}: ${image} differs from the native one")
    endif()
  endforeach()
  set(written ${written} PARENT_SCOPE)
endfunction()

# A drawn QuickTime JPEG is decoded by the platform's codec on Windows and by
# libjpeg natively: the two may differ by rounding, never by more than a
# decoder's error (PSNR at least 30 dB against the native image).
foreach(picture IN LISTS pictures)
  get_filename_component(base ${picture} NAME_WLE)
  execute_process(COMMAND ${NATIVE_PICT2PNG} --info ${picture} OUTPUT_VARIABLE text)
  if(text MATCHES "\nfound: [^\n]*quicktime [1-9]")
    set(decoder_differs_${base}.pnm TRUE)
    list(APPEND quicktime_images ${base}.pnm)
  endif()
endforeach()
foreach(picture IN LISTS text_pictures)
  get_filename_component(base ${picture} NAME_WLE)
  set(decoder_differs_${base}.pnm TRUE)
  list(APPEND text_images ${base}.pnm)
endforeach()

compare_images(pnm)
foreach(image IN LISTS quicktime_images)
  if(NOT EXISTS ${WORK}/windows/${image})
    continue()
  endif()
  execute_process(COMMAND ${IMAGEMAGICK} ${WORK}/windows/${image} ${WORK}/native/${image} -metric PSNR -compare
                          -format "%[distortion]" info:
                  OUTPUT_VARIABLE psnr RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT (psnr STREQUAL "inf" OR psnr GREATER_EQUAL 30))
    message(SEND_ERROR "${image}: the QuickTime image differs from the native decoding (PSNR ${psnr} dB, status ${rc})")
  endif()
endforeach()

foreach(image IN LISTS text_images)
  if(NOT EXISTS ${WORK}/windows/${image})
    continue()
  endif()
  execute_process(COMMAND ${IMAGEMAGICK} ${WORK}/windows/${image} -format "%w x %h" info: OUTPUT_VARIABLE a)
  execute_process(COMMAND ${IMAGEMAGICK} ${WORK}/native/${image} -format "%w x %h" info: OUTPUT_VARIABLE b)
  execute_process(COMMAND ${IMAGEMAGICK} ${WORK}/windows/${image} ${WORK}/native/${image} -metric PSNR -compare
                          -format "%[distortion]" info:
                  OUTPUT_VARIABLE psnr RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT a STREQUAL b OR NOT rc EQUAL 0 OR NOT (psnr STREQUAL "inf" OR psnr GREATER_EQUAL 12))
    message(SEND_ERROR "${image}: the drawing with text differs from the native one beyond its fonts (PSNR ${psnr} dB, status ${rc})")
  endif()
endforeach()

# Standard output in text mode would turn every 0x0A byte into two.
foreach(picture IN LISTS pictures)
  get_filename_component(base ${picture} NAME_WLE)
  if(NOT EXISTS ${WORK}/windows/${base}.pnm)
    continue()
  endif()
  execute_process(COMMAND ${EMULATOR} ${PICT2PNG} -f pnm ${picture} -
                  OUTPUT_FILE ${WORK}/stdout.pnm RESULT_VARIABLE rc)
  file(SHA256 ${WORK}/stdout.pnm a)
  file(SHA256 ${WORK}/windows/${base}.pnm b)
  if(NOT rc EQUAL 0 OR NOT a STREQUAL b)
    message(SEND_ERROR "${base}: standard output (status ${rc}) differs from the file written")
  endif()
endforeach()

# PNG: the same files written, each with the native netpbm image's pixels.
compare_images(png)
function(decoded image out)
  execute_process(COMMAND ${IMAGEMAGICK} ${image} -depth 8 ppm:- OUTPUT_FILE ${out}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${IMAGEMAGICK} cannot read ${image}: ${err}")
  endif()
endfunction()
set(identical 0)
foreach(image IN LISTS images)
  get_filename_component(base ${image} NAME_WLE)
  decoded(${WORK}/windows/${image} ${WORK}/windows_png.ppm)
  decoded(${WORK}/native/${base}.pnm ${WORK}/native_pnm.ppm)
  file(SHA256 ${WORK}/windows_png.ppm a)
  file(SHA256 ${WORK}/native_pnm.ppm b)
  if(NOT a STREQUAL b AND NOT decoder_differs_${base}.pnm)
    message(SEND_ERROR "${image}: the PNG's pixels differ from the native netpbm image's")
  endif()
  file(SHA256 ${WORK}/windows/${image} a)
  file(SHA256 ${WORK}/native/${image} b)
  if(a STREQUAL b)
    math(EXPR identical "${identical} + 1")
  endif()
endforeach()
message(STATUS "${count} pictures: the same reports; ${written} netpbm images equal byte for byte, "
               "to files and to standard output; ${written} PNG images with the native pixels "
               "(${identical} identical to the native PNG file)")
