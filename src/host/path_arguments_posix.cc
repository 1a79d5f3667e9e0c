// POSIX shells expand the wildcards of the command line before the program starts.
#include "host/path_patterns.h"

std::vector<std::string> ExpandHostPathArgument(const std::string& argument) { return {argument}; }
