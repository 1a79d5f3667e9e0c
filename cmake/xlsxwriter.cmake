# libxlsxwriter, which writes the xlsx extracts. It is optional: without it the programs are built
# all the same and `-f xlsx` says "xlsx not built in".
#
# The distribution ships it as a shared library only (libxlsxwriter-dev), which a dynamically
# linked Linux build uses. The statically linked Linux programs and the Windows build compile it
# from the distribution's source package instead (tools/xlsxwriter_source.sh puts it in
# TAGSIFT_XLSXWRITER_SOURCE; ./run and .ci/run do so), with its own zip writer and zlib
# (zlib1g-dev, or libz-mingw-w64-dev for Windows). Nothing is downloaded by the build.
#
# Sets TAGSIFT_XLSX (ON when built in) and TAGSIFT_XLSX_FROM (what it was built from, or why
# not), and the target tagsift_xlsxwriter to link.
set(TAGSIFT_XLSXWRITER_SOURCE ${PROJECT_SOURCE_DIR}/.cache/libxlsxwriter
    CACHE PATH "The libxlsxwriter source package (tools/xlsxwriter_source.sh fetches it)")
option(TAGSIFT_WITH_XLSX "Build the xlsx writer when libxlsxwriter can be had" ON)

set(TAGSIFT_XLSX OFF)
set(TAGSIFT_XLSX_FROM "")
if(NOT TAGSIFT_WITH_XLSX)
  set(TAGSIFT_XLSX_FROM "not asked for (TAGSIFT_WITH_XLSX=OFF)")
  return()
endif()

# A dynamically linked Linux build takes the distribution's shared library.
if(NOT WIN32 AND NOT TAGSIFT_STATIC)
  find_path(TAGSIFT_XLSXWRITER_INCLUDE xlsxwriter.h)
  find_library(TAGSIFT_XLSXWRITER_LIBRARY xlsxwriter)
  find_package(ZLIB)
  if(TAGSIFT_XLSXWRITER_INCLUDE AND TAGSIFT_XLSXWRITER_LIBRARY AND ZLIB_FOUND)
    add_library(tagsift_xlsxwriter INTERFACE)
    target_include_directories(tagsift_xlsxwriter SYSTEM INTERFACE ${TAGSIFT_XLSXWRITER_INCLUDE})
    target_link_libraries(tagsift_xlsxwriter INTERFACE ${TAGSIFT_XLSXWRITER_LIBRARY} ZLIB::ZLIB)
    set(TAGSIFT_XLSX ON)
    set(TAGSIFT_XLSX_FROM "the shared ${TAGSIFT_XLSXWRITER_LIBRARY}")
    return()
  endif()
endif()

set(source ${TAGSIFT_XLSXWRITER_SOURCE})
if(NOT EXISTS ${source}/src/workbook.c)
  set(TAGSIFT_XLSX_FROM "no libxlsxwriter source in ${source} (tools/xlsxwriter_source.sh)")
  if(NOT WIN32 AND NOT TAGSIFT_STATIC)
    string(APPEND TAGSIFT_XLSX_FROM " and no libxlsxwriter-dev")
  endif()
  return()
endif()
if(TAGSIFT_STATIC OR WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)  # libz.a: no shared zlib to look up (or zlib1.dll to ship)
endif()
find_package(ZLIB)
if(NOT ZLIB_FOUND)
  set(TAGSIFT_XLSX_FROM "no zlib (zlib1g-dev, or libz-mingw-w64-dev for Windows)")
  return()
endif()

enable_language(C)
file(GLOB xlsxwriter_sources ${source}/src/*.c)
list(APPEND xlsxwriter_sources
  ${source}/third_party/minizip/ioapi.c ${source}/third_party/minizip/zip.c
  ${source}/third_party/tmpfileplus/tmpfileplus.c ${source}/third_party/md5/md5.c
  ${source}/third_party/dtoa/emyg_dtoa.c)
add_library(tagsift_xlsxwriter STATIC ${xlsxwriter_sources})
target_include_directories(tagsift_xlsxwriter SYSTEM PUBLIC ${source}/include)
# Numbers written without the C library's locale; no encryption in the zip writer.
target_compile_definitions(tagsift_xlsxwriter PRIVATE NOCRYPT NOUNCRYPT USE_DTOA_LIBRARY)
if(WIN32)
  target_compile_definitions(tagsift_xlsxwriter PRIVATE USE_FILE32API)
endif()
target_compile_options(tagsift_xlsxwriter PRIVATE -w)  # its code, not ours
target_link_libraries(tagsift_xlsxwriter PUBLIC ZLIB::ZLIB)
set(TAGSIFT_XLSX ON)
file(STRINGS ${source}/include/xlsxwriter.h version REGEX "define LXW_VERSION ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" version "${version}")
set(TAGSIFT_XLSX_FROM "libxlsxwriter ${version} compiled from ${source}")
