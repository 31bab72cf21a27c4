# The module end to end under Wine: setup and presetup programs, temporary
# mode, Delete, shortcuts, the remembered destination, and libraries planted
# beside the installer. Included by tests/wine/CMakeLists.txt.
if(NOT TARGET zofsfx OR NOT TARGET zof)
  return()
endif()

# The stand-in setup program and the planted library.
add_executable(record_args ${CMAKE_CURRENT_LIST_DIR}/record_args.cpp)
target_link_options(record_args PRIVATE -static)
zof_warnings(record_args)
add_library(setup_fake_library SHARED ${CMAKE_CURRENT_LIST_DIR}/setup_fake_library.cpp)
set_target_properties(setup_fake_library PROPERTIES PREFIX "")
target_link_options(setup_fake_library PRIVATE -static)
zof_warnings(setup_fake_library)

zof_wine_case_tests(wine_setup ${CMAKE_CURRENT_LIST_DIR}/setup_cases programs silent_script
                    tempmode delete shortcuts savepath planting
                    I686 silent_script tempmode planting DIALOG)
