// The host folder that stands for C:\, the same on every host.
#include "host/drive.h"

namespace {

/// The folder, kept for the process: the path resolution of every file stream reads it.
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
