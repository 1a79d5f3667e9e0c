# Install: the two programs and the manual page; `cpack -G DEB` makes a Debian package.
include(GNUInstallDirs)
foreach(program tagsift dwgdump)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The manual page is installed gzipped, as Debian keeps them.
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/tagsift.1.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/tagsift.1 > tagsift.1.gz
    DEPENDS docs/tagsift.1 WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  add_custom_target(manual_page ALL DEPENDS ${PROJECT_BINARY_DIR}/tagsift.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/tagsift.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES docs/tagsift.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME tagsift)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TAGSIFT developers <dev@tagsift.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Extracts block attributes from AutoCAD drawing files of versions AC1002 to AC1009")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
