list(APPEND CL_EDITOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frm_playlist_editor.h
)
