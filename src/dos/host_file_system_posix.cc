/*
 * Answers questions about the host's files through POSIX calls: the status of one path, the names
 * in a directory, whether a path is the root folder, and the time now. Status and listing sort
 * what they find into the same three types, and file times and the clock pass through one
 * conversion to nanoseconds. No state is kept between calls, so each answer is read afresh.
 */
#include "dos/host_file_system.h"

#include <dirent.h>
#include <sys/stat.h>

#include <ctime>

#include "dos/drive.h"
#include "dos/host_directory.h"

namespace {

int64_t Nanoseconds(const timespec& time) {
  // The cast comes before the multiplication so that the product is 64 bits wide: 2 s and 5 ns
  // give 2,000,000,005.
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

HostEntryType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return HostEntryType::kFile;
  if (S_ISDIR(mode)) return HostEntryType::kDirectory;
  return HostEntryType::kOther;
}

/// The type of a directory entry, following a symbolic link (a dangling link or a loop is kOther).
HostEntryType EntryType(const std::string& dir, const dirent* entry) {
  if (entry->d_type == DT_REG) return HostEntryType::kFile;
  if (entry->d_type == DT_DIR) return HostEntryType::kDirectory;
  // Only a link, or an entry whose type the file system does not report, costs a status call.
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return HostEntryType::kOther;
  struct stat status;
  if (stat(JoinHostPath(dir, entry->d_name).c_str(), &status) != 0) return HostEntryType::kOther;
  return TypeOf(status.st_mode);
}

}  // namespace

// Follows links, and leaves `status` untouched when it fails.
bool HostStatusOf(const std::string& hostPath, HostStatus* status) {
  struct stat host;
  if (stat(hostPath.c_str(), &host) != 0) return false;
  status->type = TypeOf(host.st_mode);
  status->device = static_cast<uint64_t>(host.st_dev);
  status->inode = static_cast<uint64_t>(host.st_ino);
  status->modifiedNanoseconds = Nanoseconds(host.st_mtim);
  return true;
}

// Appends to `names` without clearing it.
bool ListHostDirectory(const std::string& hostPath, std::vector<HostDirectoryName>* names) {
  DIR* dir = opendir(hostPath.c_str());
  if (dir == nullptr) return false;
  try {
    while (const dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Names beginning with a dot are never delivered, so their type is not asked for.
      HostEntryType type = name[0] == '.' ? HostEntryType::kOther : EntryType(hostPath, entry);
      names->push_back({std::move(name), type});
    }
  } catch (...) {
    // Growing a string or the vector can throw, and the open directory must not leak then.
    closedir(dir);
    throw;
  }
  closedir(dir);
  return true;
}

bool IsHostRoot(const std::string& hostPath) {
  struct stat directory, root;
  if (stat(hostPath.c_str(), &directory) != 0 || stat(DriveCFolder().c_str(), &root) != 0)
    return false;
  // Device and inode together identify a directory, so differently spelled paths to it still
  // compare equal.
  return directory.st_dev == root.st_dev && directory.st_ino == root.st_ino;
}

int64_t HostClockNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}
