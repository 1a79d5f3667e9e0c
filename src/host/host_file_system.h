#pragma once
// The host file system's own calls behind the DOS layer: the status of a path, the entries of a
// directory, the host root, and the clock that dates a directory listing. Host paths are UTF-8
// with "/" (or, on Windows, "\") between components.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class HostEntryType : uint8_t { kFile, kDirectory, kOther };

/// What the host says of a path, links followed.
struct HostStatus {
  HostEntryType type = HostEntryType::kOther;
  uint64_t device = 0;  // the volume, and the file on it: together they name one file
  uint64_t inode = 0;
  int64_t modifiedNanoseconds = 0;  // the last change, since the host's epoch
  int64_t size = -1;                // a file's size in bytes; -1 when the host does not tell it
};

/// The status of `hostPath`, links followed; false (errno set) when it does not exist or cannot be
/// reached. A path of any length is reached.
bool HostStatusOf(const std::string& hostPath, HostStatus* status);

/// One entry of a host directory as the host lists it.
struct HostDirectoryName {
  std::string name;
  HostEntryType type = HostEntryType::kOther;  // links are followed; dangling ones are kOther
  int error = 0;  // kOther: why the type could not be told (errno; a dangling link: ENOENT)
  // kFile: the file's number on the directory's volume (with HostStatus::device, its identity),
  // when the listing tells it of the file itself, not through a link; 0 when it does not.
  uint64_t inode = 0;
};

/// The entries of the host directory `hostPath` other than "." and "..", in the host's order.
/// False when it cannot be read. Throws std::bad_alloc when memory runs out.
bool ListHostDirectory(const std::string& hostPath, std::vector<HostDirectoryName>* names);

/// Hands each entry of the host directory `hostPath` other than "." and ".." to `take` as it is
/// read, in the host's order, so that a large directory is never held twice. False when it
/// cannot be read. Throws std::bad_alloc when memory runs out.
bool VisitHostDirectory(const std::string& hostPath,
                        const std::function<void(HostDirectoryName&&)>& take);

/// True when the host directory `hostPath` is the root of drive C: (the host root or the folder
/// that stands for it), which has no "." and ".." entries.
bool IsHostRoot(const std::string& hostPath);

/// `name` inside the host directory `dir` ("." gives `name` itself).
std::string JoinHostPath(const std::string& dir, const std::string& name);

/// The wall clock, in the epoch and unit of HostStatus::modifiedNanoseconds.
int64_t HostClockNanoseconds();
