# Installs the build into PREFIX, then builds and runs a small host against
# the installed package: with find_package, with pkg-config, and the
# installed pict2png, which must find the installed library by itself.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(WANT "lines=120 width=160 bits=8 palette=256")

file(REMOVE_RECURSE ${PREFIX} ${CONSUMER_BUILD})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
foreach(expected include/pictfilter/pictfilter.h bin/pict2png pictfilterConfig.cmake
        pictfilterConfigVersion.cmake pictfilterTargets.cmake pictfilter.pc libpictfilter.so)
  string(REGEX MATCH "(^|;|/)${expected}(;|$)" found "${installed}")
  if(NOT found)
    message(FATAL_ERROR "${expected} not installed; installed: ${installed}")
  endif()
endforeach()

# find_package
run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${CONSUMER_BUILD}/cmake -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_C_COMPILER=${C_COMPILER}
    "-DCMAKE_C_FLAGS=-Wall -Wextra -Werror ${SANITIZE_FLAGS}")
run(${CMAKE_COMMAND} --build ${CONSUMER_BUILD}/cmake)
run(${CONSUMER_BUILD}/cmake/consumer ${PICTURE})
if(NOT out MATCHES "${WANT}")
  message(FATAL_ERROR "find_package host printed '${out}', want '${WANT}'")
endif()

# pkg-config
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is not installed (scripts/install-deps.sh linux)")
endif()
file(GLOB_RECURSE pc_files ${PREFIX}/*/pictfilter.pc)
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(${PKG_CONFIG} --cflags --libs pictfilter)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${PKG_CONFIG} --variable=libdir pictfilter)
string(STRIP "${out}" libdir)
file(MAKE_DIRECTORY ${CONSUMER_BUILD}/pkgconfig)
# A sanitized library needs its runtime loaded first: the host is built so too.
run(${C_COMPILER} -Wall -Wextra -Werror ${SANITIZE_FLAGS} ${CONSUMER_SOURCE}/consumer.c ${flags} -Wl,-rpath,${libdir}
    -o ${CONSUMER_BUILD}/pkgconfig/consumer)
run(${CONSUMER_BUILD}/pkgconfig/consumer ${PICTURE})
if(NOT out MATCHES "${WANT}")
  message(FATAL_ERROR "pkg-config host printed '${out}', want '${WANT}'")
endif()

# The installed pict2png, with no --library.
run(${PREFIX}/bin/pict2png --info -v ${PICTURE})
if(NOT out MATCHES "lines delivered: 120")
  message(FATAL_ERROR "installed pict2png printed '${out}'")
endif()
file(GLOB man_page ${PREFIX}/share/man/man1/pict2png.1)
if(NOT man_page)
  message(FATAL_ERROR "the man page pict2png.1 is not installed under share/man/man1")
endif()
message(STATUS "installed package works: ${WANT}")
