# Installs the build into a prefix given at install time, and stages it with
# DESTDIR, as a package build does: every installed file, the loader module
# and its registration included, must lie below the prefix (or the stage).
#   cmake -DBUILD_DIR= -DWORK_DIR= -DMODULE_NAME= -P install_prefix.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

# Every path of the install's manifest below `root`, and there below
# `stage` (the DESTDIR, which the manifest leaves out); `found` is set to the
# manifest's entries.
function(check_manifest stage root found)
  file(STRINGS ${BUILD_DIR}/install_manifest.txt files)
  list(LENGTH files count)
  if(count EQUAL 0)
    message(FATAL_ERROR "the install listed no files")
  endif()
  foreach(f IN LISTS files)
    string(FIND "${f}" "${root}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "installed outside ${root}: ${f}")
    endif()
    if(NOT EXISTS "${stage}${f}")
      message(FATAL_ERROR "listed but not installed: ${f}")
    endif()
  endforeach()
  set(${found} "${files}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install --prefix failed:\n${out}${err}")
endif()
check_manifest("" ${prefix} files)
list(JOIN files "\n  " listing)
message(STATUS "installed below ${prefix}:\n  ${listing}")
foreach(want "/${MODULE_NAME}$" "/share/thumbnailers/pictfilter-pict.thumbnailer$" "/loaders.cache$")
  set(hit "${files}")
  list(FILTER hit INCLUDE REGEX "${want}")
  if(NOT hit)
    message(FATAL_ERROR "nothing installed matching ${want}")
  endif()
endforeach()
# The cache names the module where it was installed.
set(cache "${files}")
  list(FILTER cache INCLUDE REGEX "/loaders.cache$")
file(READ "${cache}" text)
set(module "${files}")
  list(FILTER module INCLUDE REGEX "/${MODULE_NAME}$")
string(FIND "${text}" "\"${module}\"" at)
if(at LESS 0)
  message(FATAL_ERROR "${cache} does not name ${module}")
endif()

# Staged: below the stage, and registered by nobody (a package's trigger does).
set(ENV{DESTDIR} ${WORK_DIR}/stage)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
unset(ENV{DESTDIR})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "DESTDIR=... cmake --install --prefix /usr failed:\n${out}${err}")
endif()
check_manifest(${WORK_DIR}/stage /usr files)
set(cache "${files}")
  list(FILTER cache INCLUDE REGEX "/loaders.cache$")
if(cache)
  message(FATAL_ERROR "a staged install wrote a loader cache: ${cache}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
