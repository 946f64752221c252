list(APPEND CL_SETUP_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frm_setup.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_setup.h
  ${CMAKE_CURRENT_LIST_DIR}/frm_help.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_help.h
  ${CMAKE_CURRENT_LIST_DIR}/frm_about.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_about.h
  ${CMAKE_CURRENT_LIST_DIR}/frm_help_videos.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_help_videos.h
  ${CMAKE_CURRENT_LIST_DIR}/product_info.h
  ${PROJECT_SOURCE_DIR}/resources/cinelume.qrc
)
