// The host folder that stands for C:\, the same on every host.
#include "host/drive.h"

namespace {

/// The folder, kept for the process: set by the front end's thread before any other starts, then
/// read by the path resolution of every file stream on any thread.
std::string& Folder() {
  static std::string folder = "/";
  return folder;
}

}  // namespace

void SetDriveCFolder(const std::string& hostFolder) {
  if (hostFolder.empty()) return;
  std::string folder = hostFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  Folder() = folder;
}

const std::string& DriveCFolder() { return Folder(); }
