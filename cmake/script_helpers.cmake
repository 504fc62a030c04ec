# Helpers of the test scripts run with `cmake -P`.

# Runs a command; a failure stops the script with the command and its output.
# The command's standard output is left in `out`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The corpus's pictures in `dir` (its real/), sorted, without SOURCES.tsv.
function(pict_corpus_pictures out_var dir)
  file(GLOB pictures LIST_DIRECTORIES false ${dir}/*)
  list(FILTER pictures EXCLUDE REGEX "/SOURCES\\.tsv$")
  list(SORT pictures)
  set(${out_var} "${pictures}" PARENT_SCOPE)
endfunction()
