# zof.exe under Wine: the Win32 file layer (wide names, attributes, times)
# through "zof a", "zof x" and "zof t". Included by tests/wine/CMakeLists.txt.
if(NOT TARGET zof)
  return()
endif()
set(ZOF_EXE_DIR ${PROJECT_BINARY_DIR}/zof_exe)
file(MAKE_DIRECTORY ${ZOF_EXE_DIR})

add_test(NAME zof_exe_tree
         COMMAND ${CMAKE_COMMAND} -DROOT=${ZOF_EXE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/zof_exe_tree.cmake)
set_tests_properties(zof_exe_tree PROPERTIES FIXTURES_SETUP zof_exe_tree)

add_test(NAME zof_exe_add COMMAND zof a tree.zof tree WORKING_DIRECTORY ${ZOF_EXE_DIR})
set_tests_properties(zof_exe_add PROPERTIES FIXTURES_REQUIRED "wine;zof_exe_tree"
                     FIXTURES_SETUP zof_exe_archive TIMEOUT 120)

add_test(NAME zof_exe_extract COMMAND zof x -o out tree.zof WORKING_DIRECTORY ${ZOF_EXE_DIR})
set_tests_properties(zof_exe_extract PROPERTIES FIXTURES_REQUIRED "wine;zof_exe_archive"
                     FIXTURES_SETUP zof_exe_extracted TIMEOUT 120)

add_test(NAME zof_exe_compare
         COMMAND ${CMAKE_COMMAND} -DEXPECTED=${ZOF_EXE_DIR}/tree -DACTUAL=${ZOF_EXE_DIR}/out/tree
                 -P ${PROJECT_SOURCE_DIR}/tests/roundtrip/compare_tree.cmake)
set_tests_properties(zof_exe_compare PROPERTIES FIXTURES_REQUIRED zof_exe_extracted)

add_test(NAME zof_exe_readonly
         COMMAND ${CMAKE_COMMAND} -DFILE=${ZOF_EXE_DIR}/out/tree/readonly.txt
                 -P ${CMAKE_CURRENT_LIST_DIR}/zof_exe_check_readonly.cmake)
set_tests_properties(zof_exe_readonly PROPERTIES FIXTURES_REQUIRED zof_exe_extracted)

add_test(NAME zof_exe_test COMMAND zof t tree.zof WORKING_DIRECTORY ${ZOF_EXE_DIR})
set_tests_properties(zof_exe_test PROPERTIES FIXTURES_REQUIRED "wine;zof_exe_archive" TIMEOUT 120
  PASS_REGULAR_EXPRESSION "Testing tree.a.b.c.d.e.f.g.h.i.j.deep\\.txt")

# Existing files: -n keeps them and -y replaces them, without a question (the
# existing folders count as extracted, so both end with 0).
add_test(NAME zof_exe_keep COMMAND zof x -n -o out tree.zof WORKING_DIRECTORY ${ZOF_EXE_DIR})
set_tests_properties(zof_exe_keep PROPERTIES FIXTURES_REQUIRED "wine;zof_exe_extracted"
                     DEPENDS "zof_exe_compare;zof_exe_readonly" TIMEOUT 120
                     FAIL_REGULAR_EXPRESSION "already exists")
add_test(NAME zof_exe_replace COMMAND zof x -y -o out tree.zof WORKING_DIRECTORY ${ZOF_EXE_DIR})
set_tests_properties(zof_exe_replace PROPERTIES FIXTURES_REQUIRED "wine;zof_exe_extracted"
                     DEPENDS zof_exe_keep TIMEOUT 120 FAIL_REGULAR_EXPRESSION "already exists")
