#pragma once
// A folder of the run's own for temporary files that a library writes by name (the xlsx writer):
// new, in the host's folder for temporary files, entered by the user only, and removed with its
// files at the end. Its path is plain ASCII, which the C library's file names carry on every host
// (on Windows they are in the ANSI code page): it is given to such a library as it is.
#include <string>

/// Makes the folder and sets `path` to it; false (errno set) when none can be made.
bool MakeHostTemporaryFolder(std::string* path);

/// Removes the files in the folder `path` and the folder.
void RemoveHostTemporaryFolder(const std::string& path);
