# The manual pages, in the build folder's man/ (and gzipped beside, when gzip is there), with the
# project's version in their title line; TAGSIFT_MANUALS lists the files to install.
find_program(GZIP_PROGRAM gzip)
set(TAGSIFT_MANUALS)
foreach(page tagsift dwgdump)
  set(source ${PROJECT_SOURCE_DIR}/docs/${page}.1)
  set(page_file ${PROJECT_BINARY_DIR}/man/${page}.1)
  set(commands COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${page_file}
               -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/manual_page.cmake)
  if(GZIP_PROGRAM)
    list(APPEND commands COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${page_file})
    set(installed ${page_file}.gz)
  else()
    set(installed ${page_file})
  endif()
  set(outputs ${page_file} ${installed})
  list(REMOVE_DUPLICATES outputs)
  add_custom_command(OUTPUT ${outputs} ${commands}
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/manual_page.cmake)
  list(APPEND TAGSIFT_MANUALS ${installed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${TAGSIFT_MANUALS})
