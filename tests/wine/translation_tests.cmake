# The module's translation: the search patterns absent from both built modules,
# and installers with translation blocks under Wine (translation_module_tests).
add_test(NAME module_image_patterns
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/translation_module_tests patterns ${PROJECT_BINARY_DIR})
zof_wine_case_tests(wine_translation ${CMAKE_CURRENT_LIST_DIR}/translation_module_tests close
                    mirrored scaled logo_dpi I686 DIALOG)
