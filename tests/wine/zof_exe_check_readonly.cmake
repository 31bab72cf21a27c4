# The read-only file came back read-only (Wine keeps the attribute as the
# Unix write bits).
# Usage: cmake -DFILE=<path> -P zof_exe_check_readonly.cmake
execute_process(COMMAND stat -c %A ${FILE} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR mode MATCHES "w")
  message(FATAL_ERROR "${FILE}: mode '${mode}', expected no write bit")
endif()
