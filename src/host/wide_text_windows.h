#pragma once
// The Windows boundary: the program keeps text and paths in UTF-8 with "/" between components;
// the host's wide (UTF-16) calls get them converted here, and their errors become errno values.
#include <string>

/// `text` (UTF-8) in UTF-16. Bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);

/// `text` (UTF-16, `length` units) in UTF-8.
std::string Utf8FromWide(const wchar_t* text, size_t length);

/// `hostPath` as the wide calls take it: "\" between components, doubled separators taken out,
/// and a long path given the "\\?\" form that lifts the 260-character limit.
std::wstring WideHostPath(const std::string& hostPath);

/// The errno value for the Windows error code `error` (a GetLastError value).
int ErrnoFromWindowsError(unsigned long error);

/// Sets errno from GetLastError().
void SetErrnoFromLastError();
