# The line format of strings.txt, shared by the scripts that read it: id, tabs,
# symbolic name, tabs, the text in double quotes with C escapes (\" \n \\);
# the text may be left out (the entry's text is then empty).
# zof_parse_string_line(LINE ID NAME TEXT) sets ID to the empty string for a
# remark or an empty line and stops with an error on a malformed line.
function(zof_parse_string_line line id_var name_var text_var)
  if(line MATCHES "^#" OR line MATCHES "^[ \t]*$")
    set(${id_var} "" PARENT_SCOPE)
    return()
  endif()
  # An entry may also have no text at all: it only names an id the code
  # passes, and its text is empty.
  if(line MATCHES "^([0-9]+)\t+([A-Za-z_][A-Za-z0-9_]*)\t+\"(.*)\"$")
  elseif(line MATCHES "^([0-9]+)\t+([A-Za-z_][A-Za-z0-9_]*)[ \t]*$")
  else()
    message(FATAL_ERROR "bad line in strings.txt: ${line}")
  endif()
  set(${id_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${name_var} ${CMAKE_MATCH_2} PARENT_SCOPE)
  set(${text_var} "${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()
