# The example translations (examples/german-installer, examples/hebrew-installer)
# under Wine in the locales they are for (lang_example_tests); x86-64 bench only.
zof_wine_case_tests(wine_lang_example ${CMAKE_CURRENT_LIST_DIR}/lang_example_tests german hebrew
                    I686 TIMEOUT 240 DIALOG)
