#pragma once
// Whether two DOS paths lead to one host file, however they are spelt: letter case, short
// aliases, links.

/// True when creating `newPath` would truncate the existing file that `existingPath` opens:
/// `existingPath` is resolved as a file is opened for reading, `newPath` as a file is created.
/// False when either names no existing file.
bool DosPathsNameOneFile(const char* existingPath, const char* newPath);
