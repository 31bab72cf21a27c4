# The HTML text viewer under Wine. Included by tests/wine/CMakeLists.txt.
#
# html_viewer_test.cpp drives the viewer in a window of its own: the browser
# site, the plain-text fallback with the browser library disabled (fast), and
# once with Wine's browser control, whose document never comes: the dialog's
# messages are handled during the wait, and closing the dialog ends it.
if(ZOF_GTEST)
  add_executable(win_html_viewer_test ${CMAKE_CURRENT_LIST_DIR}/html_viewer_test.cpp)
  target_link_libraries(win_html_viewer_test PRIVATE zof_sfx ${ZOF_GTEST})
  target_link_options(win_html_viewer_test PRIVATE -static)
  zof_warnings(win_html_viewer_test)

  add_test(NAME win_html_viewer_fallback
           COMMAND win_html_viewer_test --gtest_filter=-*BrowserWait*)
  set_tests_properties(win_html_viewer_fallback PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
                       ENVIRONMENT "WINEDLLOVERRIDES=ieframe=d")
  add_test(NAME win_html_viewer_browser_wait
           COMMAND win_html_viewer_test --gtest_filter=*BrowserWait*)
  set_tests_properties(win_html_viewer_browser_wait PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 180)
endif()

# The module's start dialog with the viewer: an HTML script text through the
# fallback (browser library disabled), and the default text after the wait for
# Wine's browser control. Both installers are packed once by zof.exe.
if(TARGET zof)
  set(html_module ${CMAKE_CURRENT_LIST_DIR}/html_module_tests)
  add_test(NAME html_module_pack COMMAND ${html_module} pack ${PROJECT_BINARY_DIR})
  set_tests_properties(html_module_pack PROPERTIES FIXTURES_REQUIRED wine
                       FIXTURES_SETUP html_module TIMEOUT 180)
  zof_wine_cases(html_cases fallback browser_wait I686 fallback)
  foreach(case ${html_cases})
    add_test(NAME html_module_${case} COMMAND ${html_module} ${case} ${PROJECT_BINARY_DIR})
    set_tests_properties(html_module_${case} PROPERTIES FIXTURES_REQUIRED "wine;html_module"
                         TIMEOUT 180 RESOURCE_LOCK zofsfx_dialog)
  endforeach()
endif()
