# The module's translation: the search patterns absent from both built modules,
# and installers with translation blocks under Wine (translation_module_tests).
add_test(NAME module_image_patterns
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/translation_module_tests patterns ${PROJECT_BINARY_DIR})
zof_wine_cases(translation_cases close mirrored scaled logo_dpi I686)
foreach(case ${translation_cases})
  add_test(NAME wine_translation_${case}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/translation_module_tests ${case} ${PROJECT_BINARY_DIR})
  set_tests_properties(wine_translation_${case} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 180
                       RESOURCE_LOCK zofsfx_dialog)
endforeach()
