# zof.exe under Wine: an installer (--sfx) as the first volume of a set, in
# both naming schemes, extracted by zof.exe. Included by tests/wine/CMakeLists.txt.
if(NOT TARGET zof OR NOT TARGET zofsfx OR ZOF_WINE_I686)
  return()
endif()
set(ZOF_EXE_VOLUME_DIR ${PROJECT_BINARY_DIR}/zof_exe_volumes)

add_test(NAME zof_exe_volume_tree
         COMMAND ${CMAKE_COMMAND} -DROOT=${ZOF_EXE_VOLUME_DIR}
                 -P ${PROJECT_SOURCE_DIR}/tests/roundtrip/make_tree.cmake)
set_tests_properties(zof_exe_volume_tree PROPERTIES FIXTURES_SETUP zof_exe_volume_tree)

add_test(NAME zof_exe_volumes
         COMMAND ${CMAKE_COMMAND} -DZOF=$<TARGET_FILE:zof> -DMODULE=$<TARGET_FILE:zofsfx>
                 -DRUNNER=${CMAKE_CURRENT_LIST_DIR}/wine-run -DROOT=${ZOF_EXE_VOLUME_DIR}
                 -DWORK=${ZOF_EXE_VOLUME_DIR}
                 -P ${CMAKE_CURRENT_LIST_DIR}/zof_exe_volume_flow.cmake)
set_tests_properties(zof_exe_volumes PROPERTIES FIXTURES_REQUIRED "wine;zof_exe_volume_tree"
                     TIMEOUT 600)
