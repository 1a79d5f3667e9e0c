// The host file system's path joining and directory listing, the same on every host.
#include "host/host_file_system.h"

std::string JoinHostPath(const std::string& dir, const std::string& name) {
  if (dir == "." || dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool ListHostDirectory(const std::string& hostPath, std::vector<HostDirectoryName>* names) {
  return VisitHostDirectory(
      hostPath, [names](HostDirectoryName&& name) { names->push_back(std::move(name)); });
}
