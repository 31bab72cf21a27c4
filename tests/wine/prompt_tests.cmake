# The prompt dialogs under Wine. Included by tests/wine/CMakeLists.txt.
#
# prompt_dialogs_test.cpp runs each question's real dialog (the module's
# templates are linked in) while a thread of its own reads and presses it. The
# licence text falls back to plain text at once (browser library disabled).
if(ZOF_GTEST)
  add_executable(win_prompt_dialogs_test ${CMAKE_CURRENT_LIST_DIR}/prompt_dialogs_test.cpp
                                         ${ZOF_MODULE_RC})
  target_include_directories(win_prompt_dialogs_test PRIVATE ${ZOF_RESOURCE_DIR}
                                                             ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(win_prompt_dialogs_test PRIVATE zof_sfx ${ZOF_GTEST})
  target_link_options(win_prompt_dialogs_test PRIVATE -static)
  zof_warnings(win_prompt_dialogs_test)
  add_dependencies(win_prompt_dialogs_test zof_resources)

  add_test(NAME win_prompt_dialogs COMMAND win_prompt_dialogs_test)
  set_tests_properties(win_prompt_dialogs PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
                       RESOURCE_LOCK zofsfx_dialog
                       ENVIRONMENT "WINEDLLOVERRIDES=ieframe=d")
endif()

# End to end (prompt_module_tests): installers packed by zof.exe with the
# module, the prompts answered through the dialog helper.
zof_wine_case_tests(wine_prompt ${CMAKE_CURRENT_LIST_DIR}/prompt_module_tests license replace
                    password volume I686 password volume DIALOG
                    ENVIRONMENT "WINEDLLOVERRIDES=ieframe=d")
