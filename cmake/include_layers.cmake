# Checks the include rule of docs/architecture.md for the libraries above the
# filter: every quoted include in a folder names a header of that folder, of
# a folder it may use, or one of the few single headers it is allowed (an
# entry ending in .h). A bare name is a header beside the including file.
# Files under a tests/ folder may also use the tests' support (support/).
# Run as: cmake -DSOURCE_DIR=... -P include_layers.cmake
set(allowed_png png)
set(allowed_containers containers support)  # support: the tests' picture builder, also for the seeds
set(allowed_host host include/pictfilter)
set(allowed_pict2png pict2png png containers host pict include/pictfilter support)

# The renderer: each part its own folder and the parts below it.
set(allowed_render_geometry render/geometry)
set(allowed_render_loader render/loader)
set(allowed_render_quicktime render/quicktime render/loader render/geometry)
set(allowed_render_text render/text render/loader render/geometry)
# The model reads the reader's opcode table and its lengths, header rules and
# PackBits rows over bytes in memory, none of the filter's own state; its
# operations carry QuickTime's image description.
set(allowed_render_model render/model render/quicktime render/geometry
    pict/opcode_table.h pict/opcode_length.h pict/file_headers.h pict/packbits_engine.h pict/row_placers.h
    pict/row_byte_count.h pict/byte_source.h pict/memory_byte_source.h)
set(allowed_render_raster render/raster render/model render/quicktime render/text render/loader render/geometry)
# The vector backend plays beside the raster port; its images go out as PNG
# chunks of the PNG encoder.
set(allowed_render_vector render/vector render/raster render/model render/quicktime render/text render/loader render/geometry
    png/png_chunks.h)
# The API's tests replay the fuzzer's findings through the fuzzer's own run
# of an input.
set(allowed_render_api render/api render/vector render/raster render/model render/quicktime render/text render/loader
    render/geometry
    include/pictfilter fuzz/render_fuzz_run.h fuzz/vector_fuzz_run.h)

# Users of the installed interface. The desktop loader needs nothing else;
# the Python package's info and resources also reach pict2png's report, the
# host's loading of the filter, the container reader and the colour names
# of its command line, one header each.
set(allowed_gdk-pixbuf gdk-pixbuf include/pictfilter)
set(allowed_python python include/pictfilter
    pict2png/picture_conversion.h pict2png/picture_report.h pict2png/file_type_detect.h pict2png/refusal_messages.h
    pict2png/image_writer.h pict2png/command_line.h pict2png/picture_selection.h pict2png/output_names.h
    host/filter_entries.h containers/resource_containers.h)

set(test_support_only render/geometry render/loader render/quicktime render/text render/model render/raster render/vector render/api
    python gdk-pixbuf)

set(folders png containers host pict2png render/geometry render/loader render/quicktime render/text render/model
    render/raster render/vector render/api python gdk-pixbuf)

set(broken "")
foreach(folder IN LISTS folders)
  string(REPLACE "/" "_" key "${folder}")
  set(allowed ${allowed_${key}})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.c ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    set(in_tests FALSE)
    if(name MATCHES "/tests/")
      set(in_tests TRUE)
    endif()
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*" "\\1" header "${line}")
      # The installed form of the public headers, as the renderer's tests write it.
      string(REGEX REPLACE "^pictfilter/" "include/pictfilter/" header "${header}")
      get_filename_component(dir ${source} DIRECTORY)
      set(ok FALSE)
      if(NOT header MATCHES "/" AND EXISTS ${dir}/${header})
        set(ok TRUE)
      endif()
      foreach(entry IN LISTS allowed)
        if(entry MATCHES "\\.h$")
          if(header STREQUAL entry)
            set(ok TRUE)
          endif()
        else()
          string(LENGTH "${entry}/" n)
          string(SUBSTRING "${header}" 0 ${n} start)
          if(start STREQUAL "${entry}/")
            set(ok TRUE)
          endif()
        endif()
      endforeach()
      list(FIND test_support_only ${folder} support_for_tests)
      if(NOT ok AND in_tests AND support_for_tests GREATER -1 AND header MATCHES "^support/")
        set(ok TRUE)
      endif()
      # Tests reach their own layer's test support, never a layer above.
      if(ok AND header MATCHES "^(.+)/tests/" AND NOT folder STREQUAL CMAKE_MATCH_1)
        list(FIND allowed ${CMAKE_MATCH_1} below)
        if(below LESS 0)
          set(ok FALSE)
        endif()
      endif()
      if(NOT ok)
        list(APPEND broken "${name} includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()
# A single header a folder may use from the filter's pict/ brings only what
# that folder may use itself: the renderer's model sees the reader's rules
# without the filter's instance record or host file.
foreach(folder IN LISTS folders)
  string(REPLACE "/" "_" key "${folder}")
  set(allowed ${allowed_${key}})
  foreach(entry IN LISTS allowed)
    if(NOT entry MATCHES "^pict/.*\\.h$")
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${entry} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*" "\\1" header "${line}")
      list(FIND allowed ${header} found)
      if(found LESS 0)
        list(APPEND broken "${entry}, which ${folder} may include, includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()
if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "includes against the layers of docs/architecture.md:\n  ${text}")
endif()
list(JOIN folders ", " text)
message(STATUS "every include of ${text} keeps to its layers")
