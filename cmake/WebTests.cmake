# The browser edition against this build's desktop program in three browser engines:
# headless Chromium (web.browser), Firefox ESR over WebDriver BiDi (web.firefox) and
# WebKitGTK's MiniBrowser under a virtual display (web.webkit). web.page builds the page
# with emscripten into web/ of the build folder once for all three. Not part of the
# sanitizer build, whose program is the same one, only slower.
if(NOT ORVANE_SANITIZE)
  set(ORVANE_WEB_TEST_DIR ${CMAKE_BINARY_DIR}/web)
  add_test(NAME web.page
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/build_page.py --source ${CMAKE_SOURCE_DIR}
                   --build-dir ${ORVANE_WEB_TEST_DIR})
  set_tests_properties(web.page PROPERTIES TIMEOUT 1200 FIXTURES_SETUP orvane_web_page)
  foreach(engine chromium firefox webkit)
    set(name web.${engine})
    if(engine STREQUAL chromium)
      set(name web.browser)
    endif()
    add_test(NAME ${name}
             COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/browser_test.py --binary $<TARGET_FILE:orvane>
                     --source ${CMAKE_SOURCE_DIR} --build-dir ${ORVANE_WEB_TEST_DIR} --engine ${engine} --no-build)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE FIXTURES_REQUIRED orvane_web_page)
  endforeach()
  # The page by touch on a phone and a tablet, and its sharpness at display scalings.
  add_test(NAME web.touch
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/touch_test.py --binary $<TARGET_FILE:orvane>
                   --source ${CMAKE_SOURCE_DIR} --build-dir ${ORVANE_WEB_TEST_DIR} --no-build)
  set_tests_properties(web.touch PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE FIXTURES_REQUIRED orvane_web_page)
endif()
