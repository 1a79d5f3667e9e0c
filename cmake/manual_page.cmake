# cmake -DINPUT=docs/tagsift.1 -DOUTPUT=tagsift.1 -DVERSION=1.31 -P manual_page.cmake: the manual
# page with the version in its title line (`.TH NAME 1 "date" "TAGSIFT" ...` becomes
# "TAGSIFT 1.31"), so that the version is written in CMakeLists.txt alone.
file(READ ${INPUT} text)
string(REGEX REPLACE "^(\\.TH [^\n]* \"TAGSIFT)\"" "\\1 ${VERSION}\"" text "${text}")
file(WRITE ${OUTPUT} "${text}")
