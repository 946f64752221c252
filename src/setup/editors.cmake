# The playlist editors (main and backup), the video groups dialog and Copy Video.
list(APPEND CL_EDITOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/editor_model.cpp ${CMAKE_CURRENT_LIST_DIR}/editor_model.h
  ${CMAKE_CURRENT_LIST_DIR}/editor_groups.cpp ${CMAKE_CURRENT_LIST_DIR}/editor_groups.h
  ${CMAKE_CURRENT_LIST_DIR}/editor_file_browser.cpp ${CMAKE_CURRENT_LIST_DIR}/editor_file_browser.h
  ${CMAKE_CURRENT_LIST_DIR}/editor_layout.cpp ${CMAKE_CURRENT_LIST_DIR}/editor_layout.h
  ${CMAKE_CURRENT_LIST_DIR}/editor_widgets.cpp ${CMAKE_CURRENT_LIST_DIR}/editor_widgets.h
  ${CMAKE_CURRENT_LIST_DIR}/copy_video.cpp ${CMAKE_CURRENT_LIST_DIR}/copy_video.h
  ${CMAKE_CURRENT_LIST_DIR}/file_copy.cpp ${CMAKE_CURRENT_LIST_DIR}/file_copy.h
  ${CMAKE_CURRENT_LIST_DIR}/copy_watch.cpp ${CMAKE_CURRENT_LIST_DIR}/copy_watch.h
  ${CMAKE_CURRENT_LIST_DIR}/frm_playlist_editor.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_playlist_editor.h
  ${CMAKE_CURRENT_LIST_DIR}/frm_themes.cpp ${CMAKE_CURRENT_LIST_DIR}/frm_themes.h
)
