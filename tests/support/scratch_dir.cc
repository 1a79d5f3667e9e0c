#include "support/scratch_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

ScratchDirectory::ScratchDirectory() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tagsift-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  if (!path.empty()) RemoveTree(path);
}

ScratchWorkingDirectory::ScratchWorkingDirectory() {
  char* current = getcwd(nullptr, 0);
  if (current) previous = current;
  free(current);
  if (path.empty()) return;
  if (previous.empty() || chdir(path.c_str()) != 0) {
    RemoveTree(path);
    path.clear();
    previous.clear();
  }
}

ScratchWorkingDirectory::~ScratchWorkingDirectory() {
  if (!previous.empty() && chdir(previous.c_str()) != 0) abort();
}

bool MakeDirectory(const std::string& path) {
  struct stat info;
  return mkdir(path.c_str(), 0755) == 0 ||
         (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

void RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    chmod(path.c_str(), 0755);  // a test may have made it unreadable
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") RemoveTree(JoinPath(path, name));
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

bool MakePosixFifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

bool MakePosixSymbolicLink(const std::string& target, const std::string& path) {
  return symlink(target.c_str(), path.c_str()) == 0;
}
