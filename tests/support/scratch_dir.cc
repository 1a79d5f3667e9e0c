/*
 * Gives a test its own temporary directory, optionally as the current directory, and clears it
 * away again by recursion through folder descriptors. An empty path marks a directory that could
 * not be made, and the later steps test for it before they act. The derived destructor runs before
 * the base one, so the process has left the tree by the time it is removed.
 */
#include "support/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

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
  // If either step fails the record ends as though no directory had been made: with both strings
  // empty, neither destructor acts.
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
  // A directory that is already there, or a link to one, counts as success.
  return mkdir(path.c_str(), 0755) == 0 ||
         (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

bool PathExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

namespace {

/// Removes the entry `name` of the folder `parent` and all below it, each folder relative to the
/// one above it, so that a tree deeper than one path can name is removed too.
void RemoveTreeAt(int parent, const std::string& name) {
  struct stat info;
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    unlinkat(parent, name.c_str(), 0);
    return;
  }
  fchmodat(parent, name.c_str(), 0755, 0);  // a test may have made it unreadable
  const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    std::vector<std::string> names;
    // closedir closes the duplicate, while folder stays open as the parent for the recursive
    // calls. Names are gathered first, so nothing is removed during the readdir loop.
    if (DIR* dir = fdopendir(dup(folder))) {
      while (dirent* entry = readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..") names.push_back(entryName);
      }
      closedir(dir);
    }
    for (const std::string& entryName : names) RemoveTreeAt(folder, entryName);
    close(folder);
  }
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void RemoveTree(const std::string& path) { RemoveTreeAt(AT_FDCWD, path); }

bool MakePosixFifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

bool MakePosixSymbolicLink(const std::string& target, const std::string& path) {
  return symlink(target.c_str(), path.c_str()) == 0;
}
