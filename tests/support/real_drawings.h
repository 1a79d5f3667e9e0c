#pragma once
// The folder of real drawings made by real CAD programs: $TAGSIFT_REAL_DRAWINGS when it is set,
// else ../shared/dwg beside the checkout. Tests that use it skip when it is absent.
#include <unistd.h>

#include <cstdlib>
#include <string>

/// The host path of the real drawings folder.
inline std::string RealDrawingsFolder() {
  const char* folder = std::getenv("TAGSIFT_REAL_DRAWINGS");
  return folder && *folder ? folder : TAGSIFT_SHARED_DWG;
}

/// Makes `name` in the current directory a link to the real drawings folder, so that a test
/// names the drawings by short relative paths, wherever the folder lies; false when the
/// folder is absent.
inline bool LinkRealDrawings(const std::string& name) {
  const std::string folder = RealDrawingsFolder();
  return access(folder.c_str(), R_OK | X_OK) == 0 && symlink(folder.c_str(), name.c_str()) == 0;
}
