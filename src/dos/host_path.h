#pragma once
// How a DOS path reaches the host file system: no drive or C: is the host file system, other
// drives hold nothing; "\" and "/" both separate components; a path that begins with one starts
// at the host root, any other at the current directory; each component is matched to the
// directory's entries without regard to case, an exact match first, and else to the name the
// directory search delivers for an entry (its short alias, see find.h).
#include <string>

/// The host path of an existing file or directory named by `dosPath`. False when a component
/// cannot be found or the drive holds nothing.
bool ResolveDosPath(const char* dosPath, std::string* hostPath);

/// The host path under which `dosPath` is to be created: its directory must exist; its last
/// component takes the name of an existing entry that matches it without regard to case.
bool ResolveNewDosPath(const char* dosPath, std::string* hostPath);
