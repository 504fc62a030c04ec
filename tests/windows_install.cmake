# The Windows build installed as a packager stages it (DESTDIR, --strip):
# the DLL, the import library, the .def file for MSVC users, the header, the
# package files and the licence; the DLL stripped of its debug information;
# and the guide's host, built against the staged tree alone, runs; so does
# pict2png.exe, stripped too, given its name.
#   cmake -DBUILD_DIR= -DSTAGE= -DDLL= -DOBJDUMP= -DC_COMPILER= -DEMULATOR=
#         -DHOST_SOURCE= -DPICTURE= [-DPICT2PNG=pict2png.exe] -P windows_install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/script_helpers.cmake)  # run()

set(prefix /pictfilter)
file(REMOVE_RECURSE ${STAGE})
run(${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --strip)
if(EXISTS ${prefix})
  message(FATAL_ERROR "the DESTDIR install wrote into ${prefix} itself")
endif()
set(root ${STAGE}${prefix})
foreach(expected bin/pictfilter.dll lib/libpictfilter.dll.a lib/pictfilter.def
        include/pictfilter/pictfilter.h lib/cmake/pictfilter/pictfilterConfigVersion.cmake
        lib/pkgconfig/pictfilter.pc share/doc/pictfilter/LICENSE share/doc/pictfilter/host-guide.md)
  if(NOT EXISTS ${root}/${expected})
    file(GLOB_RECURSE installed RELATIVE ${root} ${root}/*)
    message(FATAL_ERROR "${expected} not installed; installed: ${installed}")
  endif()
endforeach()

run(${OBJDUMP} -h ${DLL})
if(NOT out MATCHES "\\.debug_")
  message(FATAL_ERROR "the built DLL has no debug information to strip")
endif()
run(${OBJDUMP} -h ${root}/bin/pictfilter.dll)
if(out MATCHES "\\.debug_")
  message(FATAL_ERROR "the installed DLL is not stripped:\n${out}")
endif()
run(${OBJDUMP} -p ${root}/bin/pictfilter.dll)
if(NOT out MATCHES "VwStreamOpen")
  message(FATAL_ERROR "stripping took the exports with it")
endif()

set(host_dir ${STAGE}/host)
file(MAKE_DIRECTORY ${host_dir})
run(${C_COMPILER} -std=c99 -Wall -Wextra -Werror ${HOST_SOURCE} -I${root}/include
    ${root}/lib/libpictfilter.dll.a -o ${host_dir}/pict2ppm.exe)
file(COPY ${root}/bin/pictfilter.dll DESTINATION ${host_dir})
run(${EMULATOR} ${host_dir}/pict2ppm.exe ${PICTURE} ${host_dir}/out.ppm)
if(NOT out MATCHES "160x120, 8 bits, 256 palette entries, 120 lines")
  message(FATAL_ERROR "the host built against the staged tree printed '${out}'")
endif()
if(PICT2PNG)
  run(${OBJDUMP} -h ${root}/bin/${PICT2PNG})
  if(out MATCHES "\\.debug_")
    message(FATAL_ERROR "the installed ${PICT2PNG} is not stripped")
  endif()
  run(${EMULATOR} ${root}/bin/${PICT2PNG} --info -v ${PICTURE})
  if(NOT out MATCHES "lines delivered: 120")
    message(FATAL_ERROR "the staged ${PICT2PNG} printed '${out}'")
  endif()
endif()
message(STATUS "staged, stripped Windows install works")
