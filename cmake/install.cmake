# Installing Cinelume:  cmake --install BUILD --prefix PREFIX
#
#   PREFIX/lib/cinelume/cinelume            the module; its directory is the module directory
#                                          ("cl.ini", "win.ini" and the ".dat" files go there)
#   PREFIX/bin/cinelume                     relative symlink to ../lib/cinelume/cinelume
#   PREFIX/share/applications/cinelume.desktop        the saver   (cinelume /s)
#   PREFIX/share/applications/cinelume-setup.desktop  its setup   (cinelume /c)
#   PREFIX/share/icons/hicolor/scalable/apps/cinelume.svg
#   PREFIX/share/man/man1/cinelume.1
#   PREFIX/share/metainfo/io.github.cinelume.Cinelume.metainfo.xml   AppStream description
#   PREFIX/share/systemd/user/cinelume-idle.service   xss-lock starting the saver on idle
#                                          (share/, not lib/: the user manager looks in
#                                          ~/.local/share/systemd/user but not ~/.local/lib)
#   PREFIX/share/systemd/user/cinelume-swayidle.service   the same with swayidle, on Wayland
#
# The module keeps its files beside the real executable (the symlink is resolved) when the user
# can write there, as in a per-user prefix such as ~/.local; else in ~/.config/cinelume.
# Paths inside the desktop entries and the unit are filled in at install time, so that they
# name the prefix given to --prefix, not the one the build was configured with.

set(CINELUME_MODULE_DIR lib/cinelume)
set(CINELUME_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)

# The screen locker of protected runs, its password prompt and the Qt program live beside the
# launcher, which starts them from there; the locker finds the prompt beside itself.
install(TARGETS cinelume cinelume-saver cinelume-lock cinelume-prompt RUNTIME DESTINATION ${CINELUME_MODULE_DIR})

install(CODE [[
  set(cl_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${cl_root}/bin")
  file(REMOVE "${cl_root}/bin/cinelume")
  file(CREATE_LINK "../lib/cinelume/cinelume" "${cl_root}/bin/cinelume" SYMBOLIC)
  message(STATUS "Installing: ${cl_root}/bin/cinelume -> ../lib/cinelume/cinelume")
]])

# Templates whose @CINELUME_BIN@ becomes PREFIX/bin/cinelume (@CINELUME_EXEC@ the same, quoted
# where needed), and @XSS_LOCK@ and @SWAYIDLE@ the idle launchers found on this machine (their
# Debian paths when none is).
find_program(CINELUME_XSS_LOCK xss-lock)
if(NOT CINELUME_XSS_LOCK)
  set(CINELUME_XSS_LOCK /usr/bin/xss-lock)
endif()
find_program(CINELUME_SWAYIDLE swayidle)
if(NOT CINELUME_SWAYIDLE)
  set(CINELUME_SWAYIDLE /usr/bin/swayidle)
endif()
install(CODE "set(CL_DIST_DIR \"${CINELUME_DIST_DIR}\")
  set(CL_XSS_LOCK \"${CINELUME_XSS_LOCK}\")
  set(CL_SWAYIDLE \"${CINELUME_SWAYIDLE}\")
  set(CL_STAGING_ROOT \"${CMAKE_BINARY_DIR}/install-staging\")")
install(CODE [[
  set(CINELUME_BIN "${CMAKE_INSTALL_PREFIX}/bin/cinelume")
  # Exec= and ExecStart= split on blanks: quote a path that has some.
  set(CINELUME_EXEC "${CINELUME_BIN}")
  if(CINELUME_BIN MATCHES "[ \t]")
    set(CINELUME_EXEC "\"${CINELUME_BIN}\"")
  endif()
  set(XSS_LOCK "${CL_XSS_LOCK}")
  set(SWAYIDLE "${CL_SWAYIDLE}")
  # One staging folder per destination, so that installs into two prefixes may run at once.
  string(MD5 cl_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(CL_STAGING "${CL_STAGING_ROOT}/${cl_key}")
  foreach(cl_pair
      "cinelume.desktop.in|share/applications/cinelume.desktop"
      "cinelume-setup.desktop.in|share/applications/cinelume-setup.desktop"
      "cinelume-idle.service.in|share/systemd/user/cinelume-idle.service"
      "cinelume-swayidle.service.in|share/systemd/user/cinelume-swayidle.service")
    string(REPLACE "|" ";" cl_pair "${cl_pair}")
    list(GET cl_pair 0 cl_template)
    list(GET cl_pair 1 cl_target)
    get_filename_component(cl_name "${cl_target}" NAME)
    get_filename_component(cl_dir "${cl_target}" DIRECTORY)
    configure_file("${CL_DIST_DIR}/${cl_template}" "${CL_STAGING}/${cl_name}" @ONLY)
    file(INSTALL "${CL_STAGING}/${cl_name}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${cl_dir}"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
]])

install(FILES ${CINELUME_DIST_DIR}/cinelume.1 DESTINATION share/man/man1)
install(FILES ${CINELUME_DIST_DIR}/io.github.cinelume.Cinelume.metainfo.xml DESTINATION share/metainfo)

# The film-strip icon the program itself shows.
install(FILES ${PROJECT_SOURCE_DIR}/resources/cinelume.svg
        DESTINATION share/icons/hicolor/scalable/apps)
