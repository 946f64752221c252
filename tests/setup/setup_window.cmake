# Tests of the setup window, the change-password flow from it, help and About.
cl_add_test(setup_window_test DISPLAY
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_window_test.cpp
  LIBS cl_setup)
cl_add_test(help_windows_test DISPLAY
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_windows_test.cpp
  LIBS cl_setup)
