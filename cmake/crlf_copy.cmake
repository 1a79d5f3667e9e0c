# cmake -DINPUT=README.md -DOUTPUT=README.TXT -P crlf_copy.cmake: a text file with its lines
# ending in CR LF, for Windows' editors.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
