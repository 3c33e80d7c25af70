# The Debian package of yenc, made by CPack beside the tarball:
# yenc_VERSION_ARCH.deb with the program in /usr/bin, the plugin in
# /usr/lib/yenc, the manual page, and in /usr/share/doc/yenc the documents
# with the copyright file and the changelog in Debian's formats.
set(YENC_DEBIAN_MAINTAINER "The YEncEncoder authors <yencencoder@example.org>")
set(YENC_PACKAGING_PYTHON /usr/bin/python3)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE YENC_DEBIAN_ARCHITECTURE
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(YENC_DEBIAN_PACKAGE_FILE yenc_${PROJECT_VERSION}_${YENC_DEBIAN_ARCHITECTURE}.deb)

# copyright, in Debian's machine-readable format, from LICENSE: the terms
# indented by one blank, an empty line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" terms_start)
string(SUBSTRING "${license}" ${terms_start} -1 license_terms)
string(STRIP "${license_terms}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
string(REPLACE "Copyright (c) " "" copyright_holders "${YENC_COPYRIGHT}")
set(debian_copyright ${CMAKE_BINARY_DIR}/debian/copyright)
file(WRITE ${debian_copyright}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: YEncEncoder\n"
  "\n"
  "Files: *\n"
  "Copyright: ${copyright_holders}\n"
  "License: Expat\n"
  " ${license_terms}\n")

# changelog.gz, from CHANGELOG.md.
set(debian_changelog ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_command(OUTPUT ${debian_changelog}.gz
  COMMAND ${YENC_PACKAGING_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.py ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          yenc ${YENC_DEBIAN_MAINTAINER} ${debian_changelog}
  COMMAND ${YENC_PACKAGING_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.py ${debian_changelog} ${debian_changelog}.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.py
          ${PROJECT_SOURCE_DIR}/cmake/gzip_file.py
  VERBATIM)
add_custom_target(yenc_debian_changelog ALL DEPENDS ${debian_changelog}.gz)
install(FILES ${debian_copyright} ${debian_changelog}.gz DESTINATION ${YENC_INSTALL_DOC_DIR})

set(CPACK_DEBIAN_PACKAGE_NAME yenc)
set(CPACK_DEBIAN_FILE_NAME ${YENC_DEBIAN_PACKAGE_FILE})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${YENC_DEBIAN_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${YENC_DEBIAN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION news)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' versions that the program and the plugin need, from their symbols.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encoder of files into yEnc text for Usenet posts")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "yenc turns files into yEnc text, the encoding in which binary files are
posted to Usenet: each file whole as one block, or cut into numbered parts,
each part the body of one article, to files or to standard output. It
never overwrites a file, removes the sets it could not complete, and
encodes several files at once. It loads the YEncEncoder plugin, the same
code as the REALbasic plugin for Windows.")
