# Generates the table of every text a translation can replace: the messages of
# strings.txt and the caption and control texts of every dialog of zofsfx.rc,
# in the form the module sees them (the text after the resource compiler's
# escapes). Run as:
#   cmake -DSTRINGS=strings.txt -DRC=zofsfx.rc -DOUT=translation_texts.cpp -P gen_translation_texts.cmake
if(NOT STRINGS OR NOT RC OR NOT OUT)
  message(FATAL_ERROR "gen_translation_texts.cmake: STRINGS, RC and OUT are required")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/string_table.cmake)

set(rows "")
set(dialogs "")

# Messages: the text keeps its C escapes, which are also those of a C literal.
file(STRINGS ${STRINGS} lines ENCODING UTF-8)
foreach(line IN LISTS lines)
  zof_parse_string_line("${line}" id name text)
  # An id without a text has nothing to translate.
  if(NOT id STREQUAL "" AND NOT text STREQUAL "")
    string(APPEND rows "    {kTranslationKindMessage, nullptr, \"${text}\", ${id}, false},\n")
  endif()
endforeach()

# Dialogs: NAME DIALOG[EX] ..., then CAPTION "..." and the control statements
# between BEGIN and END. Controls without a text (EDITTEXT, COMBOBOX, ...) and
# empty texts are left out, as the module translates no empty text.
set(rc_controls "CONTROL|LTEXT|RTEXT|CTEXT|PUSHBUTTON|DEFPUSHBUTTON|PUSHBOX|GROUPBOX|CHECKBOX|AUTOCHECKBOX|RADIOBUTTON|AUTORADIOBUTTON|STATE3|AUTO3STATE")
file(STRINGS ${RC} lines ENCODING UTF-8)
set(dialog "")
foreach(line IN LISTS lines)
  set(text "")
  set(caption false)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+DIALOG(EX)?[ \t]")
    set(dialog ${CMAKE_MATCH_1})
    string(APPEND dialogs "    \"${dialog}\",\n")
    continue()
  elseif(dialog STREQUAL "")
    continue()
  elseif(line MATCHES "^END")
    set(dialog "")
    continue()
  elseif(line MATCHES "^CAPTION[ \t]+\"((\"\"|[^\"])*)\"")
    set(text "${CMAKE_MATCH_1}")
    set(caption true)
  elseif(line MATCHES "^[ \t]*(${rc_controls})[ \t]+\"((\"\"|[^\"])*)\"")
    set(text "${CMAKE_MATCH_2}")
  endif()
  if(text STREQUAL "")
    continue()
  endif()
  if(text MATCHES "\\\\" OR NOT text MATCHES "^[ -~]*$")
    message(FATAL_ERROR "gen_translation_texts.cmake: a dialog text with a backslash or beyond "
                        "ASCII needs the resource compiler's rules added here: ${line}")
  endif()
  # The resource compiler writes a double quote as "".
  string(REPLACE "\"\"" "\\\"" text "${text}")
  string(APPEND rows "    {kTranslationKindDialog, \"${dialog}\", \"${text}\", 0, ${caption}},\n")
endforeach()

set(content "// Generated from resources/strings.txt and resources/zofsfx.rc by
// resources/gen_translation_texts.cmake. Do not edit.
#include \"pack/translation_catalog.hpp\"

const TranslationText kTranslationTexts[] = {
${rows}};
const size_t kTranslationTextCount = sizeof(kTranslationTexts) / sizeof(kTranslationTexts[0]);

const char* const kTranslationDialogs[] = {
${dialogs}};
const size_t kTranslationDialogCount = sizeof(kTranslationDialogs) / sizeof(kTranslationDialogs[0]);
")

if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
