# zof.exe under Wine with filters: executables, a bitmap and sound packed by
# zof.exe (filters chosen and applied there), then extracted by zof.exe to the
# same bytes; with filters the archive is smaller than without; a solid
# archive with encrypted headers too. The inputs: the first megabyte of
# zof.exe itself and, when the shared corpus has been built (build/corpus, or
# ZOF_CORPUS), small pieces of its files (a few seconds in all).
# Included by tests/wine/CMakeLists.txt.
if(NOT TARGET zof OR ZOF_WINE_I686)
  return()
endif()
set(ZOF_FILTER_DIR ${PROJECT_BINARY_DIR}/zof_exe_filters)
if(DEFINED ENV{ZOF_CORPUS})
  set(ZOF_FILTER_CORPUS $ENV{ZOF_CORPUS})
else()
  set(ZOF_FILTER_CORPUS ${PROJECT_SOURCE_DIR}/build/corpus)
endif()

# The inputs: cut pieces keep their headers (PE section tables, the WAV
# header), so the packer still sees what they are.
set(prepare [=[
set -e
rm -rf "$1"
mkdir -p "$1/in/corpus"
head -c 1000000 "$2" > "$1/in/zof_part.exe"
c="$3"
if [ -f "$c/image/rose.bmp" ]; then
  cp "$c/image/rose.bmp" "$1/in/corpus/rose.bmp"
  head -c 400000 "$c/audio/speech.wav" > "$1/in/corpus/speech.wav"
  head -c 720000 "$c/pe64/user32.dll" > "$1/in/corpus/user32.dll"
  head -c 720000 "$c/pe32/libgnat-12.dll" > "$1/in/corpus/libgnat.dll"
fi
]=])
add_test(NAME zof_exe_filter_inputs
         COMMAND sh -c "${prepare}" sh ${ZOF_FILTER_DIR} $<TARGET_FILE:zof> ${ZOF_FILTER_CORPUS})
set_tests_properties(zof_exe_filter_inputs PROPERTIES FIXTURES_SETUP zof_exe_filter_inputs)

foreach(kind filtered plain solid)
  if(kind STREQUAL "filtered")
    set(switches -m3)
  elseif(kind STREQUAL "plain")
    set(switches -m3 --no-filters)
  else()
    set(switches -m3 -s -hpfilter-key)
  endif()
  add_test(NAME zof_exe_filter_add_${kind} COMMAND zof a ${switches} ${kind}.zof in
           WORKING_DIRECTORY ${ZOF_FILTER_DIR})
  set_tests_properties(zof_exe_filter_add_${kind} PROPERTIES
                       FIXTURES_REQUIRED "wine;zof_exe_filter_inputs"
                       FIXTURES_SETUP zof_exe_filter_${kind} TIMEOUT 300)
endforeach()

foreach(kind filtered solid)
  if(kind STREQUAL "solid")
    set(password -pfilter-key)
  else()
    set(password)
  endif()
  add_test(NAME zof_exe_filter_extract_${kind}
           COMMAND zof x ${password} -o out_${kind} ${kind}.zof WORKING_DIRECTORY ${ZOF_FILTER_DIR})
  set_tests_properties(zof_exe_filter_extract_${kind} PROPERTIES
                       FIXTURES_REQUIRED "wine;zof_exe_filter_${kind}"
                       FIXTURES_SETUP zof_exe_filter_${kind}_out TIMEOUT 300)
  add_test(NAME zof_exe_filter_compare_${kind}
           COMMAND ${CMAKE_COMMAND} -DEXPECTED=${ZOF_FILTER_DIR}/in
                   -DACTUAL=${ZOF_FILTER_DIR}/out_${kind}/in
                   -P ${PROJECT_SOURCE_DIR}/tests/roundtrip/compare_tree.cmake)
  set_tests_properties(zof_exe_filter_compare_${kind} PROPERTIES
                       FIXTURES_REQUIRED zof_exe_filter_${kind}_out)
endforeach()

# The filters were applied: the filtered archive is the smaller one.
add_test(NAME zof_exe_filter_smaller
         COMMAND sh -c "test $(wc -c < filtered.zof) -lt $(wc -c < plain.zof)"
         WORKING_DIRECTORY ${ZOF_FILTER_DIR})
set_tests_properties(zof_exe_filter_smaller PROPERTIES
                     FIXTURES_REQUIRED "zof_exe_filter_filtered;zof_exe_filter_plain")
