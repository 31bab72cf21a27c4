# zof.exe under Wine: encrypted archives (-p, -hp) made, listed, tested and
# extracted by zof.exe itself, with the flow of the native round trips.
# Included by tests/wine/CMakeLists.txt.
if(NOT TARGET zof OR ZOF_WINE_I686)
  return()
endif()
set(ZOF_EXE_CRYPT_DIR ${PROJECT_BINARY_DIR}/zof_exe_crypt)

add_test(NAME zof_exe_crypt_tree
         COMMAND ${CMAKE_COMMAND} -DROOT=${ZOF_EXE_CRYPT_DIR}
                 -P ${PROJECT_SOURCE_DIR}/tests/roundtrip/make_tree.cmake)
set_tests_properties(zof_exe_crypt_tree PROPERTIES FIXTURES_SETUP zof_exe_crypt_tree)

add_test(NAME zof_exe_crypt
         COMMAND ${CMAKE_COMMAND} -DZOF=$<TARGET_FILE:zof> -DRUNNER=${CMAKE_CURRENT_LIST_DIR}/wine-run
                 -DROOT=${ZOF_EXE_CRYPT_DIR} -DWORK=${ZOF_EXE_CRYPT_DIR}
                 -P ${PROJECT_SOURCE_DIR}/tests/roundtrip/crypt_flow.cmake)
set_tests_properties(zof_exe_crypt PROPERTIES FIXTURES_REQUIRED "wine;zof_exe_crypt_tree"
                     TIMEOUT 900)
