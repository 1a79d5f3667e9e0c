# Install (`make install`, `cmake --install`): the two programs, both manual pages gzipped (as
# Debian keeps them), and the licence, the README and the changelog in the documentation folder.
# `cpack` in the build folder makes the Debian package, which has the programs, the manual pages
# and Debian's copyright and changelog files instead.
include(GNUInstallDirs)
foreach(program tagsift dwgdump)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()

include(cmake/manual_pages.cmake)
foreach(page ${TAGSIFT_MANUALS})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endforeach()

install(FILES LICENSE README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT documents)

# Debian's documentation files: the copyright file in Debian's machine-readable form (the
# licence's text is Debian's /usr/share/common-licenses/Apache-2.0) and the changelog, gzipped.
set(TAGSIFT_DEBIAN_DOC ${PROJECT_BINARY_DIR}/debian-doc)
file(MAKE_DIRECTORY ${TAGSIFT_DEBIAN_DOC})
file(WRITE ${TAGSIFT_DEBIAN_DOC}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tagsift

Files: *
Copyright: 2026 TAGSIFT developers
License: Apache-2.0

License: Apache-2.0
 Licensed under the Apache License, Version 2.0 (the \"License\"); you may not use this
 file except in compliance with the License. You may obtain a copy of the License at
 .
 http://www.apache.org/licenses/LICENSE-2.0
 .
 Unless required by applicable law or agreed to in writing, software distributed under the
 License is distributed on an \"AS IS\" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY
 KIND, either express or implied. See the License for the specific language governing
 permissions and limitations under the License.
 .
 On Debian systems, the complete text of the Apache License, Version 2.0 can be found in
 /usr/share/common-licenses/Apache-2.0.
")
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${TAGSIFT_DEBIAN_DOC}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md WORKING_DIRECTORY ${TAGSIFT_DEBIAN_DOC})
  add_custom_target(debian_changelog ALL DEPENDS ${TAGSIFT_DEBIAN_DOC}/changelog.gz)
  set(TAGSIFT_DEBIAN_CHANGELOG ${TAGSIFT_DEBIAN_DOC}/changelog.gz)
else()
  set(TAGSIFT_DEBIAN_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
endif()
install(FILES ${TAGSIFT_DEBIAN_DOC}/copyright ${TAGSIFT_DEBIAN_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tagsift COMPONENT debian EXCLUDE_FROM_ALL)

# The package's maintainer: a setting (-DTAGSIFT_MAINTAINER="Name <address>").
set(TAGSIFT_MAINTAINER "TAGSIFT developers <tagsift@example.org>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")
set(CPACK_PACKAGE_NAME tagsift)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAGSIFT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAGSIFT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Extracts block attributes from AutoCAD drawing files of versions AC1002 to AC1009")
set(CPACK_PACKAGE_DESCRIPTION
    "TAGSIFT reads drawing files of AutoCAD for DOS (versions AC1002, AC1003, AC1004, AC1006
and AC1009) straight from their bytes, finds every block insertion that carries attributes and
writes one line per insertion as a template says: fixed-width or delimited text, csv or JSON
Lines. dwgdump shows what the reader sees in a drawing.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
if(TAGSIFT_STATIC)
  # Statically linked programs need no shared library, but iconv (the code pages the program has
  # no table of its own for) loads the C library's converter modules at run time, and those must
  # come from the C library the programs were linked with: the same upstream version of libc6.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  execute_process(COMMAND getconf GNU_LIBC_VERSION OUTPUT_VARIABLE TAGSIFT_GLIBC
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(TAGSIFT_GLIBC MATCHES "^glibc ([0-9]+)\\.([0-9]+)")
    math(EXPR TAGSIFT_GLIBC_NEXT "${CMAKE_MATCH_2} + 1")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libc6 (>= ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}), libc6 (<< ${CMAKE_MATCH_1}.${TAGSIFT_GLIBC_NEXT})")
  endif()
else()
  # The shared libraries' packages and least versions, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL programs debian)
include(CPack)
