# Generates the message ids, the native message table and the .rc string table
# from strings.txt. Run as: cmake -DSOURCE=strings.txt -DOUT_DIR=<dir> -P gen_strings.cmake
# Outputs: <dir>/generated/message_ids.hpp, <dir>/message_table.cpp, <dir>/strings.rc.
if(NOT SOURCE OR NOT OUT_DIR)
  message(FATAL_ERROR "gen_strings.cmake: SOURCE and OUT_DIR are required")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/string_table.cmake)
file(STRINGS ${SOURCE} lines ENCODING UTF-8)
set(enum_body "")
set(table_body "")
set(rc_body "")
set(last_id 0)
foreach(line IN LISTS lines)
  zof_parse_string_line("${line}" id name text)
  if(id STREQUAL "")
    continue()
  endif()
  if(NOT id GREATER last_id)
    message(FATAL_ERROR "gen_strings.cmake: ids must ascend (${id} after ${last_id})")
  endif()
  set(last_id ${id})
  string(APPEND enum_body "  ${name} = ${id},\n")
  # An entry without a text only names its id: it loads as an empty text.
  if(text STREQUAL "")
    continue()
  endif()
  # The text is written with C escapes (\" \n \\). The resource compiler writes
  # a double quote as "" and understands \n and \\.
  string(REPLACE "\\\"" "\"\"" rc_text "${text}")
  string(APPEND table_body "    {${id}, \"${text}\"},\n")
  string(APPEND rc_body "  ${id}, \"${rc_text}\"\n")
endforeach()

set(header "// Generated from resources/strings.txt by resources/gen_strings.cmake. Do not edit.
#pragma once

enum MessageId : int {
${enum_body}};

// The text of a string-table entry; nullptr when the id has no entry.
const char* MessageTableText(int id);
")

set(table "// Generated from resources/strings.txt by resources/gen_strings.cmake. Do not edit.
#include \"generated/message_ids.hpp\"

namespace {
struct MessageEntry {
  int Id;
  const char* Text;
};
const MessageEntry kMessages[] = {
${table_body}};
}  // namespace

const char* MessageTableText(int id) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.Id == id) return entry.Text;
  }
  return nullptr;
}
")

set(rc "// Generated from resources/strings.txt by resources/gen_strings.cmake. Do not edit.
STRINGTABLE
BEGIN
${rc_body}END
")

# Only files whose content changed are rewritten, so nothing rebuilds needlessly.
function(write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

write_if_changed(${OUT_DIR}/generated/message_ids.hpp "${header}")
write_if_changed(${OUT_DIR}/message_table.cpp "${table}")
write_if_changed(${OUT_DIR}/strings.rc "${rc}")
