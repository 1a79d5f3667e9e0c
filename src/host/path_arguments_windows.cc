// The Windows command prompt hands wildcards to the program, which expands them itself.
#include "host/path_patterns.h"

std::vector<std::string> ExpandHostPathArgument(const std::string& argument) {
  return ExpandPathPattern(argument);
}
