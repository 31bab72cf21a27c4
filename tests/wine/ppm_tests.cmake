# zof.exe under Wine: PPM archives (--ppm, -m5 solid, -hp) made, tested and
# extracted by zof.exe itself, with the flow of the native PPM round trips.
# Included by tests/wine/CMakeLists.txt.
if(NOT TARGET zof OR ZOF_WINE_I686)
  return()
endif()
add_test(NAME zof_exe_ppm
         COMMAND ${CMAKE_COMMAND} -DZOF=$<TARGET_FILE:zof> -DRUNNER=${CMAKE_CURRENT_LIST_DIR}/wine-run
                 -DROOT=${PROJECT_BINARY_DIR}/zof_exe_ppm -DMODES=ppm,m5s,ppmhp
                 -P ${PROJECT_SOURCE_DIR}/tests/roundtrip/ppm_flow.cmake)
set_tests_properties(zof_exe_ppm PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
