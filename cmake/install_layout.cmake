# Where `cmake --install` and the packages put each file, relative to the
# prefix. On Windows everything lies in one folder, as the zip holds it. On
# Linux the usual tree: the plugin in a folder of its own under lib/, which
# yenc finds from its own folder.
include(GNUInstallDirs)

if(WIN32)
  set(YENC_INSTALL_PLUGIN_DIR .)
  set(YENC_INSTALL_DOC_DIR .)
else()
  set(YENC_INSTALL_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/yenc)
  set(YENC_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/yenc)
  # The plugin's folder as seen from the program's: a relative path, so that
  # the installed tree works under any prefix.
  file(RELATIVE_PATH YENC_PLUGIN_DIR_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/yenc)
endif()
