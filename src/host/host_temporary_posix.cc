// The run's temporary folder on POSIX hosts: mkdtemp in TMPDIR, else /tmp.
#include "host/host_temporary.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

bool MakeHostTemporaryFolder(std::string* path) {
  const char* folder = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR gives way to /tmp, so the result stays valid if the working
  // directory changes.
  std::string name = folder != nullptr && folder[0] == '/' ? folder : "/tmp";
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  name += "/tagsift-XXXXXX";
  // mkdtemp writes the chosen name over the six X's, so it needs a writable copy that ends in a
  // null.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return false;  // mode 0700
  path->assign(buffer.data());
  return true;
}

void RemoveHostTemporaryFolder(const std::string& path) {
  if (DIR* folder = opendir(path.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((path + "/" + name).c_str());
    }
    closedir(folder);
  }
  // rmdir takes only an empty folder, so it has to follow the unlinks.
  rmdir(path.c_str());
}
