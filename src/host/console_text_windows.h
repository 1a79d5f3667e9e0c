#pragma once
// The console side of the host file calls on Windows (see console_text.h).
#include <windows.h>

#include <cstddef>

/// When ShowUtf8OnConsoles was called and `handle` is a console, writes [data, data + length)
/// to it as UTF-16 (a character cut off at the end waits for the next write) and returns true,
/// with `*written` the bytes taken; false for any other handle, which takes the bytes as they
/// are.
bool WriteUtf8ToConsole(HANDLE handle, const char* data, size_t length, size_t* written);
