# Tests of the libmpv video device: real clips, real windows under Xvfb.
cl_add_test(mpv_video_device_test
  SOURCES mpv_video_device_test.cpp
  LIBS cl_media
  DISPLAY
  TIMEOUT 120)
