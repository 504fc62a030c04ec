# Installs the build into PREFIX, then builds and runs a small host against
# the installed package: with find_package, with pkg-config, and the
# installed pict2png, which must find the installed library by itself. Checks
# the versioned library names, what the version file accepts and refuses,
# and the licence; then installs again with --strip into a DESTDIR staging
# directory and checks that it is complete, stripped and still works.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/script_helpers.cmake)  # run()

set(WANT "lines=120 width=160 bits=8 palette=256")
string(REGEX MATCH "^[0-9]+" MAJOR "${VERSION}")

# The files of an installed tree, below root.
function(expect_installed root)
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  foreach(expected include/pictfilter/pictfilter.h bin/pict2png pictfilterConfig.cmake
          pictfilterConfigVersion.cmake pictfilterTargets.cmake pictfilter.pc
          libpictfilter.so libpictfilter.so.${MAJOR} libpictfilter.so.${VERSION}
          share/doc/pictfilter/LICENSE share/doc/pictfilter/host-guide.md
          include/pictfilter/pictrender.h libpictrender.so libpictrender.so.${MAJOR} libpictrender.so.${VERSION})
    string(REGEX MATCH "(^|;|/)${expected}(;|$)" found "${installed}")
    if(NOT found)
      message(FATAL_ERROR "${expected} not installed in ${root}; installed: ${installed}")
    endif()
  endforeach()
endfunction()

# libpictfilter.so -> .so.MAJOR -> .so.VERSION, whose SONAME is .so.MAJOR.
function(expect_versioned_library libdir)
  file(READ_SYMLINK ${libdir}/libpictfilter.so dev)
  file(READ_SYMLINK ${libdir}/libpictfilter.so.${MAJOR} soname_link)
  if(NOT dev STREQUAL "libpictfilter.so.${MAJOR}" OR NOT soname_link STREQUAL "libpictfilter.so.${VERSION}")
    message(FATAL_ERROR "links: libpictfilter.so -> ${dev}, libpictfilter.so.${MAJOR} -> ${soname_link}")
  endif()
  if(IS_SYMLINK ${libdir}/libpictfilter.so.${VERSION})
    message(FATAL_ERROR "libpictfilter.so.${VERSION} should be the library itself")
  endif()
  run(${READELF} -d ${libdir}/libpictfilter.so.${VERSION})
  if(NOT out MATCHES "\\(SONAME\\)[^\n]*\\[libpictfilter\\.so\\.${MAJOR}\\]")
    message(FATAL_ERROR "SONAME is not libpictfilter.so.${MAJOR}:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${CONSUMER_BUILD})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
expect_installed(${PREFIX})
file(GLOB_RECURSE library ${PREFIX}/*/libpictfilter.so.${VERSION})
get_filename_component(libdir "${library}" DIRECTORY)
expect_versioned_library(${libdir})
# The renderer's library carries its own SONAME beside the filter's.
run(${READELF} -d ${libdir}/libpictrender.so.${VERSION})
if(NOT out MATCHES "\\(SONAME\\)[^\n]*\\[libpictrender\\.so\\.${MAJOR}\\]")
  message(FATAL_ERROR "libpictrender's SONAME is not libpictrender.so.${MAJOR}:\n${out}")
endif()
file(READ ${PREFIX}/share/doc/pictfilter/LICENSE licence)
if(NOT licence MATCHES "^MIT License" OR NOT licence MATCHES "The pictfilter authors")
  message(FATAL_ERROR "the installed LICENSE is not the MIT licence of the pictfilter authors")
endif()

# find_package, and a host that links the SONAME, not the development link.
run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${CONSUMER_BUILD}/cmake -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_C_COMPILER=${C_COMPILER}
    "-DCMAKE_C_FLAGS=-Wall -Wextra -Werror ${SANITIZE_FLAGS}")
run(${CMAKE_COMMAND} --build ${CONSUMER_BUILD}/cmake)
run(${CONSUMER_BUILD}/cmake/consumer ${PICTURE})
if(NOT out MATCHES "${WANT}")
  message(FATAL_ERROR "find_package host printed '${out}', want '${WANT}'")
endif()
run(${READELF} -d ${CONSUMER_BUILD}/cmake/consumer)
if(NOT out MATCHES "\\(NEEDED\\)[^\n]*\\[libpictfilter\\.so\\.${MAJOR}\\]")
  message(FATAL_ERROR "the host does not need libpictfilter.so.${MAJOR}:\n${out}")
endif()

# What the version file accepts and refuses, against the installed VERSION.
math(EXPR next_major "${MAJOR} + 1")
string(REGEX MATCH "^[0-9]+\\.[0-9]+" major_minor "${VERSION}")
string(REGEX REPLACE "^[0-9]+\\.([0-9]+).*" "\\1" minor "${VERSION}")
math(EXPR next_minor "${minor} + 1")
foreach(probe "${major_minor}|found" "${MAJOR}|found" "${VERSION} EXACT|found"
        "${next_major}|refused" "${MAJOR}.${next_minor}|refused" "0.9|refused")
  string(REPLACE "|" ";" probe "${probe}")
  list(GET probe 0 asked)
  list(GET probe 1 expected)
  string(MAKE_C_IDENTIFIER "${asked}" dir)
  set(probe_dir ${CONSUMER_BUILD}/version-${dir})
  file(WRITE ${probe_dir}/CMakeLists.txt "cmake_minimum_required(VERSION 3.20)
project(probe LANGUAGES NONE)
find_package(pictfilter ${asked} CONFIG NO_DEFAULT_PATH PATHS ${PREFIX})
if(pictfilter_FOUND)
  message(STATUS \"found \${pictfilter_VERSION}\")
else()
  message(STATUS \"refused\")
endif()
")
  run(${CMAKE_COMMAND} -S ${probe_dir} -B ${probe_dir}/build)
  if(NOT out MATCHES "-- ${expected}")
    message(FATAL_ERROR "find_package(pictfilter ${asked}) against ${VERSION}: want ${expected}, got\n${out}")
  endif()
endforeach()

# pkg-config
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is not installed (scripts/install-deps.sh linux)")
endif()
file(GLOB_RECURSE pc_files ${PREFIX}/*/pictfilter.pc)
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(${PKG_CONFIG} --modversion pictfilter)
string(STRIP "${out}" pc_version)
if(NOT pc_version STREQUAL VERSION)
  message(FATAL_ERROR "pictfilter.pc says version ${pc_version}, want ${VERSION}")
endif()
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

# The installed pict2png, with no --library: it finds the installed SONAME.
run(${PREFIX}/bin/pict2png --info -v ${PICTURE})
if(NOT out MATCHES "lines delivered: 120")
  message(FATAL_ERROR "installed pict2png printed '${out}'")
endif()
run(${PREFIX}/bin/pict2png --version)
if(NOT out MATCHES "pict2png ${VERSION}\n" OR NOT out MATCHES "filter library ${PREFIX}/[^\n]*/libpictfilter\\.so\\.${MAJOR},")
  message(FATAL_ERROR "installed pict2png --version printed '${out}'")
endif()

# The platform's own search comes first: a library on LD_LIBRARY_PATH is
# the one loaded, ahead of the install's libdir.
set(OTHER_LIBDIR ${PREFIX}-other-lib)
file(REMOVE_RECURSE ${OTHER_LIBDIR})
file(MAKE_DIRECTORY ${OTHER_LIBDIR})
file(GLOB installed_soname ${PREFIX}/*/libpictfilter.so.${MAJOR} ${PREFIX}/*/*/libpictfilter.so.${MAJOR})
list(GET installed_soname 0 installed_soname)
file(COPY ${installed_soname} DESTINATION ${OTHER_LIBDIR} FOLLOW_SYMLINK_CHAIN)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${OTHER_LIBDIR} ${PREFIX}/bin/pict2png --version)
if(NOT out MATCHES "filter library ${OTHER_LIBDIR}/libpictfilter\\.so\\.${MAJOR},")
  message(FATAL_ERROR "with LD_LIBRARY_PATH=${OTHER_LIBDIR}, pict2png --version printed '${out}'")
endif()

# For a /usr install, the .pc file gives the plain system paths, which
# pkg-config then leaves out.
set(USR_STAGE ${PREFIX}-usr-stage)
file(REMOVE_RECURSE ${USR_STAGE})
run(${CMAKE_COMMAND} -E env DESTDIR=${USR_STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr)
file(GLOB_RECURSE usr_pc ${USR_STAGE}/usr/*/pictfilter.pc)
file(READ ${usr_pc} usr_pc_text)
if(NOT usr_pc_text MATCHES "(^|\n)prefix=/usr\n" OR NOT usr_pc_text MATCHES "includedir=\\\${prefix}/include\n")
  message(FATAL_ERROR "the /usr install's pictfilter.pc reads:\n${usr_pc_text}")
endif()
get_filename_component(usr_pc_dir ${usr_pc} DIRECTORY)
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${usr_pc_dir} ${PKG_CONFIG} --cflags pictfilter)
string(STRIP "${out}" usr_cflags)
if(NOT usr_cflags STREQUAL "")
  message(FATAL_ERROR "pkg-config --cflags for a /usr install gave '${usr_cflags}', want nothing (-I/usr/include)")
endif()

# Stripped, into a staging directory as a packager installs: nothing lands
# in the prefix itself, and the staged tree is whole and works.
set(STAGE ${PREFIX}-stage)
set(STAGED_PREFIX /opt/pictfilter-install-test)
file(REMOVE_RECURSE ${STAGE})
run(${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGED_PREFIX} --strip)
if(EXISTS ${STAGED_PREFIX})
  message(FATAL_ERROR "the DESTDIR install wrote into ${STAGED_PREFIX} itself")
endif()
set(staged ${STAGE}${STAGED_PREFIX})
expect_installed(${staged})
file(GLOB_RECURSE staged_library ${staged}/*/libpictfilter.so.${VERSION})
get_filename_component(staged_libdir "${staged_library}" DIRECTORY)
expect_versioned_library(${staged_libdir})
function(sections file result)
  run(${READELF} -S -W ${file})
  set(${result} "${out}" PARENT_SCOPE)
endfunction()
sections(${BUILT_LIBRARY} built)
if(NOT built MATCHES "\\.symtab")
  message(FATAL_ERROR "the built library has no symbol table to strip")
endif()
foreach(binary ${staged_library} ${staged}/bin/pict2png)
  sections(${binary} text)
  if(text MATCHES "\\.symtab|\\.debug_")
    message(FATAL_ERROR "${binary} is not stripped:\n${text}")
  endif()
endforeach()
run(${staged}/bin/pict2png --info -v ${PICTURE})
if(NOT out MATCHES "lines delivered: 120")
  message(FATAL_ERROR "staged pict2png printed '${out}'")
endif()
file(GLOB man_page ${PREFIX}/share/man/man1/pict2png.1)
if(NOT man_page)
  message(FATAL_ERROR "the man page pict2png.1 is not installed under share/man/man1")
endif()
message(STATUS "installed package works: ${WANT}; staged and stripped install works")
