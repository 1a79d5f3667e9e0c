#pragma once
// UTF-8 text on a console. On Windows a console shows bytes through its own code page, which
// has few of the characters of drawings and names; written in UTF-16 it shows them all. Files
// and pipes keep the UTF-8 bytes; a POSIX terminal takes UTF-8 as it is.
#include <cstdio>
#include <string_view>

/// From now on, standard output and the error stream, each while it is a console, are written
/// as UTF-16 (Windows); nothing changes elsewhere. The modern command line calls it at its
/// start; the classic one keeps the bytes of its DOS screens.
void ShowUtf8OnConsoles();

/// Writes the UTF-8 `text` to `stream` (stdout or stderr), as ShowUtf8OnConsoles says.
void WriteStandardText(FILE* stream, std::string_view text);
