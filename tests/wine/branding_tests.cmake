# Branded and signed installers: resources read back with wrestool, the logo
# on screen, silent installs, refused inputs, an installer signed with
# osslsigncode and still extracting. On the i686 bench the release module is
# branded by the i686 zof.exe, shown, signed and installed. Included by
# tests/wine/CMakeLists.txt.
if(NOT TARGET zofsfx OR NOT TARGET zof)
  return()
endif()
set(branding_cases ${CMAKE_CURRENT_LIST_DIR}/branding_cases)
add_test(NAME wine_branding_pack COMMAND ${branding_cases} pack ${PROJECT_BINARY_DIR})
set_tests_properties(wine_branding_pack PROPERTIES FIXTURES_REQUIRED wine
                                                   FIXTURES_SETUP branded_installers TIMEOUT 300)
zof_wine_case_tests(wine_branding ${branding_cases} resources refused I686 resources
                    FIXTURES branded_installers)
# Installers that run: the start dialog's caption is shared with other tests.
zof_wine_case_tests(wine_branding ${branding_cases} dialog install signed I686 dialog signed
                    FIXTURES branded_installers DIALOG)
