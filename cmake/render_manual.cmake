# cmake -DGROFF=... -DMANUAL=docs/tagsift.1 -DOUTPUT=TAGSIFT.TXT -P render_manual.cmake: the manual
# page as plain UTF-8 text (no bold or underlining), lines ending in CR LF for Windows' editors.
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou ${MANUAL}
  OUTPUT_VARIABLE text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render ${MANUAL}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
