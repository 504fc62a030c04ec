# GoogleTest programs, made one way in every folder. Included once from the
# top-level CMakeLists.txt before any folder with tests, so that GoogleTest,
# the corpus path and the test support exist before the first program asks.
include_guard(GLOBAL)

if(PICTFILTER_GTEST_FROM_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
else()
  # Found here, the imported targets are seen by every folder below.
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# The one default; the environment variable of the same name overrides it
# when the tests run (tests/support/corpus_location.h).
set(PICTFILTER_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/corpus" CACHE PATH
  "Shared corpus of PICT files (real/, malformed/); the environment variable of the same name overrides it when the tests run")
if(EXISTS "${PICTFILTER_CORPUS_DIR}/real/SOURCES.tsv")
  message(STATUS "Test corpus: ${PICTFILTER_CORPUS_DIR}")
else()
  message(STATUS "Test corpus: not found at ${PICTFILTER_CORPUS_DIR}; the tests that need it will be skipped "
                 "unless PICTFILTER_CORPUS_DIR names it when they run")
endif()

# The tests' support (picture builder, test host, corpus index, ...), built
# once; a program takes from the archive only what it uses.
file(GLOB pict_test_support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
add_library(pict_test_support STATIC ${pict_test_support_sources})
target_include_directories(pict_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_compile_definitions(pict_test_support PUBLIC PICTFILTER_CORPUS_DIR="${PICTFILTER_CORPUS_DIR}")
target_link_libraries(pict_test_support PUBLIC pictfilter_static GTest::gtest)

set(PICT_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../tests/gtest_suites.cmake)

# pict_add_gtest(NAME <program> SOURCES <file>... [LIBS <library>...]
#                [LABELS <label>...] [ONE_TEST <test name>] [NOT_REGISTERED])
# Builds a GoogleTest program with GoogleTest's main and the test support and
# registers it with CTest: natively one test per case, listed when the tests
# run; under an emulator (Wine for the Windows build) one test per suite,
# since every process there pays the emulator's start-up. ONE_TEST registers
# the whole program as one test of that name instead; NOT_REGISTERED builds
# it only (programs a script runs itself).
function(pict_add_gtest)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NOT_REGISTERED" "NAME;ONE_TEST" "SOURCES;LIBS;LABELS")
  if(NOT arg_NAME OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pict_add_gtest: NAME and SOURCES are needed (unexpected: ${arg_UNPARSED_ARGUMENTS})")
  endif()
  set(name ${arg_NAME})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} pict_test_support GTest::gtest_main)
  if(arg_NOT_REGISTERED)
    return()
  endif()

  if(arg_ONE_TEST)
    add_test(NAME ${arg_ONE_TEST} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
    if(arg_LABELS)
      set_tests_properties(${arg_ONE_TEST} PROPERTIES LABELS "${arg_LABELS}")
    endif()
  elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    file(GENERATE OUTPUT ${script} CONTENT
"set(emulator [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(program [==[$<TARGET_FILE:${name}>]==])
set(program_name [==[${name}]==])
set(workdir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(labels [==[${arg_LABELS}]==])
include([==[${PICT_GTEST_SUITES_SCRIPT}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  else()
    # Suites over the corpus list its pictures, so the cached list of cases
    # is made afresh whenever the corpus CTest sees changes place or
    # presence; read before the list itself.
    set(check ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus_check.cmake)
    file(WRITE ${check}
"set(corpus [==[${PICTFILTER_CORPUS_DIR}]==])
if(NOT \"\$ENV{PICTFILTER_CORPUS_DIR}\" STREQUAL \"\")
  set(corpus \"\$ENV{PICTFILTER_CORPUS_DIR}\")
endif()
set(state \"\${corpus}\")
if(EXISTS \"\${corpus}/real/SOURCES.tsv\")
  string(APPEND state \" present\")
endif()
set(stamp [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus.stamp]==])
set(old \"\")
if(EXISTS \"\${stamp}\")
  file(READ \"\${stamp}\" old)
endif()
if(NOT old STREQUAL state)
  file(REMOVE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}[1]_tests.cmake]==])
  file(WRITE \"\${stamp}\" \"\${state}\")
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${check})
    set(properties "")
    if(arg_LABELS)
      set(properties PROPERTIES LABELS "${arg_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${properties})
  endif()
endfunction()

# pict_gtest_avcodec_major(<program> <macro>): where the renderer opens
# libavcodec (PICTRENDER_AVCODEC_INCLUDE, natively), <macro> is its major
# version as a string, so that the program's libavcodec cases open the
# library the renderer opens and skip where it is not installed.
function(pict_gtest_avcodec_major target macro)
  if(NOT PICTRENDER_AVCODEC_INCLUDE OR WIN32)
    return()
  endif()
  file(STRINGS ${PICTRENDER_AVCODEC_INCLUDE}/libavcodec/version_major.h avcodec_major_line
    REGEX "#define LIBAVCODEC_VERSION_MAJOR")
  string(REGEX MATCH "[0-9]+" avcodec_major "${avcodec_major_line}")
  target_compile_definitions(${target} PRIVATE ${macro}="${avcodec_major}")
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
