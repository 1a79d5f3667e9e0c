#pragma once
// The folder of real drawings made by real CAD programs: $TAGSIFT_REAL_DRAWINGS when it is set,
// else ../shared/dwg beside the checkout. Tests that use it skip when it is absent; what holds
// for every real drawing is checked in any such folder, what the shared collection holds as a
// whole only in that collection.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

/// The host path of the real drawings folder.
inline std::string RealDrawingsFolder() {
  const char* folder = std::getenv("TAGSIFT_REAL_DRAWINGS");
  return folder && *folder ? folder : TAGSIFT_SHARED_DWG;
}

/// True when the folder is the shared collection, wherever it lies: it holds the collection's
/// two drawings with attributed insertions, R11ENTS.DWG and R26ENTS.DWG.
inline bool RealDrawingsAreTheSharedCollection() {
  const std::string folder = RealDrawingsFolder();
  return std::ifstream(folder + "/R11ENTS.DWG").good() &&
         std::ifstream(folder + "/R26ENTS.DWG").good();
}

/// Makes `name` in the current directory a link to the real drawings folder, so that a test
/// names the drawings by short relative paths, wherever the folder lies; false when the
/// folder is absent.
inline bool LinkRealDrawings(const std::string& name) {
  const std::string folder = RealDrawingsFolder();
  std::error_code error;
  std::filesystem::directory_iterator readable(folder, error);  // a folder it may list and enter
  if (error) return false;
  std::filesystem::create_directory_symlink(folder, name, error);
  return !error;
}
