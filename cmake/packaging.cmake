# The release archives, made by CPack from the install rules
# (`cmake --build --preset <preset> --target package`):
#   win32: YEncEncoder-VERSION-win32.zip, the plugin DLL and its documents;
#   linux: yenc-VERSION-linux-x86_64.tar.gz, yenc, the plugin it loads, the
#          manual page and the documents; yenc_VERSION_amd64.deb, the same
#          files under /usr (cmake/debian_package.cmake).
# Beside them, SHA256SUMS holds the checksums of the archives.
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${YENC_INSTALL_DOC_DIR})

set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The YEncEncoder authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
if(WIN32)
  set(CPACK_PACKAGE_NAME YEncEncoder)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME YEncEncoder-${PROJECT_VERSION}-win32)
  set(YENC_PACKAGE_FILE ${CPACK_PACKAGE_FILE_NAME}.zip)
else()
  include(cmake/debian_package.cmake)
  set(CPACK_PACKAGE_NAME yenc)
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_PACKAGE_FILE_NAME yenc-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(YENC_PACKAGE_FILE ${CPACK_PACKAGE_FILE_NAME}.tar.gz)
endif()
# Users get the files without the build's debugging information.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_VERBATIM_VARIABLES TRUE)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/release_checksums.cmake)
# `--target package_source`: the sources alone, without builds and Git's files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME YEncEncoder-${PROJECT_VERSION}-source)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\.git/" "/\\.git$")
include(CPack)
