#pragma once
// The subdirectory search: a specification enumerated in every directory below its own, depth
// first, each directory's drawings followed at once by its own subdirectories.
#include "select/enumeration.h"

/// Enumerates the name and extension of `spec` in every directory below `directory` (a DOS
/// directory path with its drive, ending in "\" unless it is a bare drive), in directory
/// order, depth first, keeping its place in enumeration->walk. Entries beginning with "." are
/// passed over; a directory whose path would pass the DOS limits (directory part 65 characters)
/// is reported (a message handed to the run, for standard output) and skipped, and a directory
/// already on the walk's path (reached again through a link) is skipped.
void WalkSubdirectories(const char* directory, const char* spec, Enumeration* enumeration);
