# The browser edition against this build's desktop program, in headless Chromium: the
# test builds the page with emscripten into web/ of the build folder. Not part of the
# sanitizer build, whose program is the same one, only slower.
if(NOT ORVANE_SANITIZE)
  add_test(NAME web.browser
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/browser_test.py --binary $<TARGET_FILE:orvane>
                   --source ${CMAKE_SOURCE_DIR} --build-dir ${CMAKE_BINARY_DIR}/web)
  set_tests_properties(web.browser PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
  # The page by touch on a phone and a tablet, and its sharpness at display scalings.
  add_test(NAME web.touch
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/touch_test.py --binary $<TARGET_FILE:orvane>
                   --source ${CMAKE_SOURCE_DIR} --build-dir ${CMAKE_BINARY_DIR}/web)
  set_tests_properties(web.touch PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
endif()
