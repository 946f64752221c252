# Tests of the playlist editors, the groups dialog and the copy.
set(CL_EDITOR_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/editors)
cl_add_test(editor_rules_test
  SOURCES ${CL_EDITOR_TEST_DIR}/editor_fixture.h ${CL_EDITOR_TEST_DIR}/editor_model_test.cpp
          ${CL_EDITOR_TEST_DIR}/groups_dialog_test.cpp ${CL_EDITOR_TEST_DIR}/file_browser_test.cpp
          ${CL_EDITOR_TEST_DIR}/copy_video_test.cpp ${CL_EDITOR_TEST_DIR}/file_copy_test.cpp
  LIBS cl_setup)
cl_add_test(editor_window_test DISPLAY
  SOURCES ${CL_EDITOR_TEST_DIR}/editor_window_test.cpp
  LIBS cl_setup cl_media
  TIMEOUT 120)
# The preview through the render-API device, as on Wayland.
add_test(NAME editor_render_preview_test
  COMMAND ${CL_WITH_XVFB} $<TARGET_FILE:editor_window_test> --gtest_filter=*RealDevice*)
set_tests_properties(editor_render_preview_test PROPERTIES
  TIMEOUT 120 LABELS display ENVIRONMENT CINELUME_VIDEO_OUTPUT=render)
# And through libmpv's OpenGL output, forced (Xvfb's llvmpipe would choose the software path).
add_test(NAME editor_opengl_preview_test
  COMMAND ${CL_WITH_XVFB} $<TARGET_FILE:editor_window_test> --gtest_filter=*RealDevice*)
set_tests_properties(editor_opengl_preview_test PROPERTIES
  TIMEOUT 120 LABELS display ENVIRONMENT CINELUME_VIDEO_OUTPUT=opengl)
