# zof a --sfx --lang: the translation block lands between the module and the
# archive (the archive is still found and tested, also as the first of a set
# of volumes), and every refusal comes before anything is written, naming the
# file and the line. zof lang-template writes a file --lang takes and never
# replaces one.
# Usage: cmake -DZOF=<zof> -DROOT=<dir> [-DRUNNER=<program that runs zof>] -P lang_flow.cmake
cmake_minimum_required(VERSION 3.16)
set(work ${ROOT}/lang)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/files)
include(${CMAKE_CURRENT_LIST_DIR}/zof_run.cmake)

file(WRITE ${work}/files/hello.txt "Hallo Welt\n")
string(REPEAT "M" 5000 module)
file(WRITE ${work}/module.bin "${module}")

# The template is a translation file as it is.
zof(template 0 "" lang-template ${work}/template.txt)
zof(template_kept 9 "exists; it is not replaced" lang-template ${work}/template.txt)
zof(template_sfx 0 "" a -m0 --sfx=${work}/module.bin --lang ${work}/template.txt -C ${work}/files
    ${work}/template.exe hello.txt)

# A German translation in UTF-8, converted to code page 1252.
file(WRITE ${work}/de.txt "***messages** Deutsch\ncodepage=1252\n# Schließen\n28968711=\"Schließen\"\n")
zof(add 0 "" a -m3 --sfx=${work}/module.bin --lang=${work}/de.txt -C ${work}/files
    ${work}/setup.exe hello.txt)
# "***messages** Deutsch\ncodepage=1252\n# Schlie" at byte 5000, then 0xDF
# (sharp s in 1252).
string(HEX "***messages** Deutsch\ncodepage=1252\n# Schlie" want)
string(APPEND want "df")
string(LENGTH "${want}" length)
file(READ ${work}/setup.exe head LIMIT 5060 HEX)
string(SUBSTRING "${head}" 10000 ${length} block)
if(NOT block STREQUAL want)
  message(FATAL_ERROR "the block does not follow the module: ${block}")
endif()
zof(test 0 "hello\\.txt" t ${work}/setup.exe)
string(REPEAT "0123456789" 2000 data)
file(WRITE ${work}/files/data.bin "${data}")
zof(volumes 0 "" a -m0 -v8k --sfx=${work}/module.bin --lang ${work}/de.txt -C ${work}/files
    ${work}/vol.exe data.bin)
zof(volumes_test 0 "Extracting from vol\\.part3\\.zof" t ${work}/vol.part1.exe)

# Refusals: exit code, message, and no file written.
function(refused name pattern)
  zof(${name} 2 "${pattern}" a -m0 ${ARGN} -C ${work}/files ${work}/${name}.exe hello.txt)
  if(EXISTS ${work}/${name}.exe)
    message(FATAL_ERROR "${name}: an installer was written")
  endif()
endfunction()
file(WRITE ${work}/no_marker.txt "28968711=\"Zu\"\n")
file(WRITE ${work}/malformed.txt "***messages**\n# fine\n28968711 \"Zu\"\n")
file(WRITE ${work}/no_codepage.txt "***messages**\n\n\n28968711=\"Schließen\"\n")
file(WRITE ${work}/hebrew_in_1252.txt "***messages**\ncodepage=1252\n28968711=\"סגור\"\n")
string(REPEAT "# ${module}\n" 14 long)
file(WRITE ${work}/too_long.txt "***messages**\n${long}")
string(REPEAT "M" 523265 large)
file(WRITE ${work}/large.bin "${large}")
refused(lang_without_sfx "--lang translates an installer; it needs --sfx" --lang ${work}/de.txt)
refused(no_marker "no_marker\\.txt:1: a translation file begins with the marker line"
        --sfx=${work}/module.bin --lang ${work}/no_marker.txt)
refused(malformed "malformed\\.txt:3: neither an entry" --sfx=${work}/module.bin
        --lang ${work}/malformed.txt)
refused(no_codepage "no_codepage\\.txt:4: a character beyond ASCII" --sfx=${work}/module.bin
        --lang ${work}/no_codepage.txt)
refused(hebrew_in_1252 "hebrew_in_1252\\.txt:3: the character .* cannot be written in code page 1252"
        --sfx=${work}/module.bin --lang ${work}/hebrew_in_1252.txt)
refused(too_long "too_long\\.txt: the block is [0-9]+ bytes, more than the 65536"
        --sfx=${work}/module.bin --lang ${work}/too_long.txt)
refused(module_too_large "the installer looks for its translation only in the first 523264 bytes"
        --sfx=${work}/large.bin --lang ${work}/de.txt)
refused(installer_as_module "already holds a translation block" --sfx=${work}/setup.exe
        --lang ${work}/de.txt)
