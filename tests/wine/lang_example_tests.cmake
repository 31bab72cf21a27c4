# The example translations (examples/german-installer, examples/hebrew-installer)
# under Wine in the locales they are for (lang_example_tests); x86-64 bench only.
zof_wine_cases(lang_example_cases german hebrew I686)
foreach(case ${lang_example_cases})
  add_test(NAME wine_lang_example_${case}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/lang_example_tests ${case} ${PROJECT_BINARY_DIR})
  set_tests_properties(wine_lang_example_${case} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 240
                       RESOURCE_LOCK zofsfx_dialog)
endforeach()
