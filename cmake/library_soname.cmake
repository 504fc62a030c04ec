# The SONAME of a shared library file (its symlink is followed), for a
# library the renderer opens with dlopen on first use rather than links: the
# name the program asks for at run time. `fallback` when readelf cannot tell.
function(pictrender_library_soname file fallback out)
  set(name ${fallback})
  if(CMAKE_READELF AND file AND EXISTS "${file}")
    execute_process(COMMAND ${CMAKE_READELF} -d ${file} OUTPUT_VARIABLE dynamic ERROR_QUIET)
    if(dynamic MATCHES "Library soname: \\[([^]]+)\\]")
      set(name ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()
