# The Windows package (`make windows-package`): a zip with both programs, stripped, the licence
# and the README with CR LF line ends, the manual pages as plain text and the demo's templates and
# sample drawings.
find_program(TAGSIFT_GROFF groff REQUIRED)
include(cmake/manual_pages.cmake)
set(TAGSIFT_PACKAGE_NAME tagsift-${PROJECT_VERSION}-windows-x86_64)
set(TAGSIFT_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package/${TAGSIFT_PACKAGE_NAME})
set(TAGSIFT_PACKAGE_ZIP ${PROJECT_BINARY_DIR}/${TAGSIFT_PACKAGE_NAME}.zip)
add_custom_command(OUTPUT ${TAGSIFT_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/package
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAGSIFT_PACKAGE_DIR}/EXAMPLES/SAMPLES
  COMMAND ${CMAKE_STRIP} -o ${TAGSIFT_PACKAGE_DIR}/tagsift.exe $<TARGET_FILE:tagsift>
  COMMAND ${CMAKE_STRIP} -o ${TAGSIFT_PACKAGE_DIR}/dwgdump.exe $<TARGET_FILE:dwgdump>
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md
          -DOUTPUT=${TAGSIFT_PACKAGE_DIR}/README.md -P ${PROJECT_SOURCE_DIR}/cmake/crlf_copy.cmake
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/LICENSE
          -DOUTPUT=${TAGSIFT_PACKAGE_DIR}/LICENSE.TXT -P ${PROJECT_SOURCE_DIR}/cmake/crlf_copy.cmake
  COMMAND ${CMAKE_COMMAND} -DGROFF=${TAGSIFT_GROFF} -DMANUAL=${PROJECT_BINARY_DIR}/man/tagsift.1
          -DOUTPUT=${TAGSIFT_PACKAGE_DIR}/TAGSIFT.TXT -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
  COMMAND ${CMAKE_COMMAND} -DGROFF=${TAGSIFT_GROFF} -DMANUAL=${PROJECT_BINARY_DIR}/man/dwgdump.1
          -DOUTPUT=${TAGSIFT_PACKAGE_DIR}/DWGDUMP.TXT -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/examples/BOMTPL.TXT
          ${PROJECT_SOURCE_DIR}/examples/TITLETPL.TXT ${TAGSIFT_PACKAGE_DIR}/EXAMPLES
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/examples/SAMPLES/PUMPSTN.DWG
          ${PROJECT_BINARY_DIR}/examples/SAMPLES/TANKFARM.DWG ${TAGSIFT_PACKAGE_DIR}/EXAMPLES/SAMPLES
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/package
          ${CMAKE_COMMAND} -E tar cf ${TAGSIFT_PACKAGE_ZIP} --format=zip ${TAGSIFT_PACKAGE_NAME}
  DEPENDS tagsift dwgdump example_drawings ${PROJECT_BINARY_DIR}/man/tagsift.1
          ${PROJECT_BINARY_DIR}/man/dwgdump.1 README.md LICENSE
          cmake/render_manual.cmake cmake/crlf_copy.cmake
  COMMENT "Packing ${TAGSIFT_PACKAGE_NAME}.zip")
add_custom_target(windows_package DEPENDS ${TAGSIFT_PACKAGE_ZIP})
