# PPM round trips through zof: the small tree plus a few hundred kilobytes of
# generated text and source, packed with --ppm at several orders and model
# sizes, with -m5 (PPM or LZ per block), solid, and encrypted (-p, -hp); each
# archive is tested and extracted back to the tree. Bad --ppm values are
# refused before anything is written.
# Usage: cmake -DZOF=<zof> -DROOT=<dir> [-DRUNNER=<program that runs zof>]
#              [-DMODES=ppm,m5s,...] -P ppm_flow.cmake
cmake_minimum_required(VERSION 3.16)
set(password "ppm-Secret")
set(work ${ROOT}/ppm)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${work} -P ${CMAKE_CURRENT_LIST_DIR}/make_tree.cmake
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the tree could not be made")
endif()

# Text and C-like source that a context model packs well, with the default
# escape byte (2) in the source file.
set(words "the;setup;copies;program;files;into;chosen;folder;and;asks;before;it;replaces;one")
set(text "")
set(source "")
foreach(i RANGE 1 2500)
  math(EXPR a "(${i} * 7) % 14")
  math(EXPR b "(${i} * 11) % 14")
  math(EXPR c "(${i} * 5) % 13")
  list(GET words ${a} wa)
  list(GET words ${b} wb)
  list(GET words ${c} wc)
  string(APPEND text "Line ${i}: ${wa} ${wb} ${wc} ${wa}, then ${wc} ${wb}.\n")
  string(APPEND source "static int ${wa}_${i}(struct ${wb} *p)\n{\n\treturn p->${wc} + ${c};\n}\n")
  math(EXPR r "${i} % 97")
  if(r EQUAL 0)
    string(ASCII 2 escape)
    string(APPEND source "/* ${escape} */\n")
  endif()
endforeach()
file(WRITE ${work}/tree/notes.txt "${text}")
file(WRITE ${work}/tree/a/code.c "${source}")

include(${CMAKE_CURRENT_LIST_DIR}/zof_run.cmake)

if(MODES)
  string(REPLACE "," ";" MODES "${MODES}")
else()
  set(MODES ppm ppm2 ppm16 ppm64 m5 ppms m5s ppmp ppmhp)
endif()
set(switches_ppm --ppm)
set(switches_ppm2 --ppm=2:1)
set(switches_ppm16 --ppm=16:4)
set(switches_ppm64 --ppm=64:256)
set(switches_m5 -m5)
set(switches_ppms --ppm=8 -s)
set(switches_m5s -m5 -s)
set(switches_ppmp --ppm -s -p${password})
set(switches_ppmhp -m5 -hp${password})
foreach(mode ${MODES})
  set(archive ${work}/${mode}.zof)
  set(pw)
  if(mode MATCHES "p$")
    set(pw -p ${password})
  endif()
  zof(${mode}_add 0 "" a ${switches_${mode}} -C ${work} ${archive} tree)
  zof(${mode}_test 0 "Testing tree.notes\\.txt" t ${pw} ${archive})
  zof(${mode}_extract 0 "" x ${pw} -o ${work}/${mode} ${archive})
  execute_process(COMMAND ${CMAKE_COMMAND} -DEXPECTED=${work}/tree -DACTUAL=${work}/${mode}/tree
                          -P ${CMAKE_CURRENT_LIST_DIR}/compare_tree.cmake
                  RESULT_VARIABLE compared)
  if(NOT compared EQUAL 0)
    message(FATAL_ERROR "${mode}: the extracted tree differs")
  endif()
  if(mode MATCHES "p$")
    zof(${mode}_wrong 3 "CRC failed in the encrypted file" t -p wrong ${archive})
  endif()
endforeach()

# Text packs far smaller with PPM than with the default LZ level.
if(ppm IN_LIST MODES)
  zof(m3_add 0 "" a -C ${work} ${work}/m3.zof tree)
  file(SIZE ${work}/ppm.zof ppm_size)
  file(SIZE ${work}/m3.zof m3_size)
  math(EXPR limit "${m3_size} * 9 / 10")
  if(NOT ppm_size LESS limit)
    message(FATAL_ERROR "--ppm: ${ppm_size} bytes, LZ: ${m3_size}")
  endif()
endif()

foreach(bad --ppm=1 --ppm=65 --ppm=8:0 --ppm=8:257 --ppm=x --ppm=6:)
  zof(bad_${bad} 2 "--ppm=ORDER\\[:MEM\\] needs" a ${bad} ${work}/never.zof ${work}/tree)
endforeach()
zof(ppm_stored 2 "does not go with -m0" a -m0 --ppm ${work}/never.zof ${work}/tree)
if(EXISTS ${work}/never.zof)
  message(FATAL_ERROR "a refused command wrote the archive")
endif()
