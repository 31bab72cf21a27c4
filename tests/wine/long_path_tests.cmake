# Paths past 260 characters: zof.exe and the module extract a tree whose
# destination paths pass 260 and 400 characters (long_path_cases). Included
# by tests/wine/CMakeLists.txt.
if(NOT TARGET zofsfx OR NOT TARGET zof)
  return()
endif()
zof_wine_case_tests(wine_long_path ${CMAKE_CURRENT_LIST_DIR}/long_path_cases zof_exe module
                    I686 module DIALOG)
