# The replace question of "zof x" answered on its standard input.
# Usage: cmake -DZOF=<zof> -DARCHIVE=<tree.zof> -DWORK=<dir> -P replace_flow.cmake
# The archive holds tree/hello.txt ("hello, world\n") and tree/empty.txt.
set(out ${WORK}/replace)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})
set(hello ${out}/tree/hello.txt)
set(original "hello, world\n")

# Runs zof x with the given input; checks the exit code and that the output
# (stdout and stderr) matches the pattern.
function(extract name input code pattern)
  file(WRITE ${out}/answers.txt "${input}")
  execute_process(COMMAND ${ZOF} x -o ${out} ${ARCHIVE} ${ARGN}
                  INPUT_FILE ${out}/answers.txt RESULT_VARIABLE result
                  OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT result EQUAL code)
    message(FATAL_ERROR "${name}: exit ${result}, expected ${code}\n${stdout}\n${stderr}")
  endif()
  if(NOT "${stdout}${stderr}" MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: output does not match ${pattern}:\n${stdout}\n${stderr}")
  endif()
  set(output "${stdout}${stderr}" PARENT_SCOPE)
endfunction()

function(expect_hello name text)
  file(READ ${hello} got)
  if(NOT got STREQUAL text)
    message(FATAL_ERROR "${name}: hello.txt holds '${got}', expected '${text}'")
  endif()
endfunction()

function(count_questions name expected)
  string(REGEX MATCHALL "already exists" found "${output}")
  list(LENGTH found n)
  if(NOT n EQUAL expected)
    message(FATAL_ERROR "${name}: ${n} questions, expected ${expected}:\n${output}")
  endif()
endfunction()

# First extraction: nothing to ask.
extract(first "" 0 "Extracting tree.hello\\.txt")
count_questions(first 0)

# No: the changed file stays; Never: no further question.
file(WRITE ${hello} "changed")
extract(no "n\ne\n" 0 "already exists")
expect_hello(no "changed")
count_questions(no 2)

# Yes: replaced.
extract(yes "y\ny\ny\ny\ny\ny\n" 0 "already exists")
expect_hello(yes "${original}")

# All: one question, then everything replaced.
file(WRITE ${hello} "changed")
extract(all "a\n" 0 "already exists")
count_questions(all 1)
expect_hello(all "${original}")

# Rename: the archived file goes to the new name beside the old one.
file(WRITE ${hello} "changed")
extract(rename "r\nrenamed.txt\n" 0 "New name" tree/hello.txt)
expect_hello(rename "changed")
file(READ ${out}/tree/renamed.txt got)
if(NOT got STREQUAL original)
  message(FATAL_ERROR "rename: renamed.txt holds '${got}'")
endif()

# Quit: the run ends with the user-break code.
extract(quit "q\n" 255 "already exists")

# No input at all: the run stops instead of guessing.
extract(eof "" 255 "use -y \\(replace\\) or -n \\(keep\\)")

# -n and -y never ask.
file(WRITE ${hello} "changed")
extract(keep "" 1 "" -n tree/hello.txt)
count_questions(keep 0)
expect_hello(keep "changed")
extract(replace "" 0 "" -y)
count_questions(replace 0)
expect_hello(replace "${original}")
