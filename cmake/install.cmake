# Installing Cinelume:
#   cmake -S . -B build -DCMAKE_INSTALL_PREFIX=PREFIX && cmake --build build && cmake --install build
#
#   PREFIX/bin/cinelume                      the launcher, the one program a user or a host starts
#   PREFIX/libexec/cinelume/                 the programs the launcher starts (CINELUME_PROGRAMS)
#   PREFIX/share/applications/cinelume.desktop        the saver   (cinelume /s)
#   PREFIX/share/applications/cinelume-setup.desktop  its setup   (cinelume /c)
#   PREFIX/share/icons/hicolor/scalable/apps/cinelume.svg
#   PREFIX/share/man/man1/cinelume.1         and man6/cinelume.6, the same page for the hack
#   PREFIX/share/metainfo/io.github.cinelume.Cinelume.metainfo.xml   AppStream description
#   PREFIX/share/doc/cinelume/README.md
#   CINELUME_USER_UNIT_DIR/cinelume-idle.service      xss-lock starting the saver on idle
#   CINELUME_USER_UNIT_DIR/cinelume-swayidle.service  the same with swayidle, on Wayland
#
# The paths named inside the desktop entries and the units are the configured prefix's
# (CMAKE_INSTALL_FULL_BINDIR), filled in when the build is configured: configure with the
# prefix the files will live under. DESTDIR stages an install without changing them.

# The programs that live in the program directory; each one this tree builds is installed.
set(CINELUME_PROGRAMS cinelume-saver cinelume-lock cinelume-prompt)

# The systemd user manager reads units from /usr/lib/systemd/user, where a distribution's
# package puts them, and from the XDG data directories (~/.local/share/systemd/user,
# /usr/local/share/systemd/user), where an install of one's own does.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(cl_unit_dir_default lib/systemd/user)
else()
  set(cl_unit_dir_default ${CMAKE_INSTALL_DATAROOTDIR}/systemd/user)
endif()
set(CINELUME_USER_UNIT_DIR ${cl_unit_dir_default} CACHE PATH
    "Where the systemd user units go (relative to the prefix); chosen by the prefix when unset")

set(cl_dist ${PROJECT_SOURCE_DIR}/dist)
set(cl_configured ${CMAKE_BINARY_DIR}/dist)

set(cl_installed_programs)
foreach(cl_program IN LISTS CINELUME_PROGRAMS)
  if(TARGET ${cl_program})
    list(APPEND cl_installed_programs ${cl_program})
  endif()
endforeach()

install(TARGETS cinelume RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${cl_installed_programs} RUNTIME DESTINATION ${CINELUME_PROGRAM_DIR})
# What the program directory holds, for the install tests.
list(SORT cl_installed_programs)
list(JOIN cl_installed_programs " " CINELUME_INSTALLED_PROGRAMS)

# @CINELUME_BIN@ is the launcher's path, @CINELUME_EXEC@ the same quoted where blanks would split
# it, @XSS_LOCK@ and @SWAYIDLE@ the idle launchers found on this machine (their Debian paths when
# none is).
set(CINELUME_BIN ${CMAKE_INSTALL_FULL_BINDIR}/cinelume)
set(CINELUME_EXEC ${CINELUME_BIN})
if(CINELUME_BIN MATCHES "[ \t]")
  set(CINELUME_EXEC "\"${CINELUME_BIN}\"")
endif()
find_program(XSS_LOCK xss-lock)
if(NOT XSS_LOCK)
  set(XSS_LOCK /usr/bin/xss-lock)
endif()
find_program(SWAYIDLE swayidle)
if(NOT SWAYIDLE)
  set(SWAYIDLE /usr/bin/swayidle)
endif()
foreach(cl_name cinelume.desktop cinelume-setup.desktop cinelume-idle.service cinelume-swayidle.service)
  configure_file(${cl_dist}/${cl_name}.in ${cl_configured}/${cl_name} @ONLY)
endforeach()

install(FILES ${cl_configured}/cinelume.desktop ${cl_configured}/cinelume-setup.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${cl_configured}/cinelume-idle.service ${cl_configured}/cinelume-swayidle.service
        DESTINATION ${CINELUME_USER_UNIT_DIR})
install(FILES ${cl_dist}/cinelume.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# XScreenSaver's hacks each have a page in section 6: ours is the section-1 page.
install(FILES ${cl_dist}/cinelume.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${cl_dist}/io.github.cinelume.Cinelume.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/cinelume)

# The film-strip icon the program itself shows.
install(FILES ${PROJECT_SOURCE_DIR}/resources/cinelume.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
