# Tests of the libmpv video devices: real clips, real windows under Xvfb. The same tests run
# for each device, as two tests side by side: the X11 device's (with the choice between them)
# and the render-API device's (with its own).
cl_add_test(mpv_video_device_test
  SOURCES mpv_video_device_test.cpp
  LIBS cl_media
  DISPLAY
  TIMEOUT 120
  ARGS --gtest_filter=*/X11:VideoDeviceChoice.*)
add_test(NAME mpv_render_video_device_test
  COMMAND ${CL_WITH_XVFB} $<TARGET_FILE:mpv_video_device_test> --gtest_filter=*/Render:RenderVideoDevice.*)
set_tests_properties(mpv_render_video_device_test PROPERTIES TIMEOUT 120 LABELS display)
