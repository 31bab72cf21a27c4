# zof(NAME CODE PATTERN ARGS...) for the zof flows: runs ${RUNNER} ${ZOF} ARGS
# with an empty standard input (a prompt never waits), fails unless the exit
# code is CODE and the output matches PATTERN, and, when the flow has a
# ${password}, unless the output never shows it. Leaves the output in output.
# expect_same_tree(NAME EXPECTED ACTUAL) fails unless the two trees hold the
# same files with the same contents.
# Include after setting ${work} (the flow's scratch folder).
file(WRITE ${work}/empty_input "")
set(zof_run_dir ${CMAKE_CURRENT_LIST_DIR})

function(zof name code pattern)
  execute_process(COMMAND ${RUNNER} ${ZOF} ${ARGN} INPUT_FILE ${work}/empty_input
                  RESULT_VARIABLE result OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(all "${stdout}${stderr}")
  # zof never ends otherwise than expected without saying why: a run with no
  # output at all did not get as far as zof (seen twice with Wine on a loaded
  # machine), and is run once more.
  if(NOT result EQUAL code AND all STREQUAL "" AND DEFINED RUNNER AND NOT RUNNER STREQUAL "")
    message(STATUS "${name}: no output (exit ${result}): running it once more")
    execute_process(COMMAND ${RUNNER} ${ZOF} ${ARGN} INPUT_FILE ${work}/empty_input
                    RESULT_VARIABLE result OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
    set(all "${stdout}${stderr}")
  endif()
  if(NOT result EQUAL code)
    message(FATAL_ERROR "${name}: exit ${result}, expected ${code}\n${all}")
  endif()
  if(NOT all MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: output does not match ${pattern}:\n${all}")
  endif()
  if(DEFINED password)
    string(FIND "${all}" "${password}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name}: the output shows the password")
    endif()
  endif()
  set(output "${all}" PARENT_SCOPE)
endfunction()

function(expect_same_tree name expected actual)
  execute_process(COMMAND ${CMAKE_COMMAND} -DEXPECTED=${expected} -DACTUAL=${actual}
                          -P ${zof_run_dir}/compare_tree.cmake
                  RESULT_VARIABLE compared)
  if(NOT compared EQUAL 0)
    message(FATAL_ERROR "${name}: the extracted tree differs")
  endif()
endfunction()
