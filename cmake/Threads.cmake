# A second core for the Lyapunov sweep (src/plot/TwoCoreLanes.h). With the option off
# the sweep computes on the main thread alone; the browser edition has no threads.
option(ORVANE_THREADS "Let the Lyapunov sweep compute on a second core" ON)
if(ORVANE_THREADS)
  find_package(Threads REQUIRED)
  target_link_libraries(orvane_core PUBLIC Threads::Threads)
  target_compile_definitions(orvane_core PUBLIC ORVANE_THREADS)
endif()
