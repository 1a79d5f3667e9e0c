#pragma once
// The host as the DOS rules see it: the status and the listing of host paths, the identity of a
// file, the drives and the clock that dates a listing. The operating system's host answers from
// the host's own calls; an in-memory host (memory_host.h) answers from a tree it holds, so that
// the DOS rules can be tried without a disk.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/file_identity.h"
#include "host/host_file_system.h"

class Host {
 public:
  virtual ~Host() = default;

  /// The status of `hostPath`, links followed; false (errno set) when it cannot be reached.
  virtual bool StatusOf(const std::string& hostPath, HostStatus* status) = 0;

  /// The entries of the directory `hostPath` other than "." and "..", in the host's order; false
  /// when it cannot be read. Throws std::bad_alloc when memory runs out.
  virtual bool ListDirectory(const std::string& hostPath,
                             std::vector<HostDirectoryName>* names) = 0;

  /// The same entries handed to `take` one at a time, so that a large directory is never held
  /// twice; by default through ListDirectory.
  virtual bool VisitDirectory(const std::string& hostPath,
                              const std::function<void(HostDirectoryName&&)>& take) {
    std::vector<HostDirectoryName> names;
    if (!ListDirectory(hostPath, &names)) return false;
    for (HostDirectoryName& name : names) take(std::move(name));
    return true;
  }

  /// True when `hostPath` is the root of drive C:, which has no "." and ".." entries.
  virtual bool IsRoot(const std::string& hostPath) = 0;

  /// The wall clock, in the epoch and unit of HostStatus::modifiedNanoseconds.
  virtual int64_t ClockNanoseconds() = 0;

  /// The identity of the existing file at `hostPath`; false when it cannot be reached.
  virtual bool FileIdentityOf(const std::string& hostPath, HostFileIdentity* identity) = 0;

  /// The current drive's number: 0 for A, 1 for B, and so on.
  virtual int CurrentDrive() = 0;

  /// The host directory where a DOS path on `drive` (or kDosCurrentDrive) begins: the drive's
  /// root when `fromRoot`, else its current directory. False (errno ENODEV) when the drive holds
  /// nothing.
  virtual bool DriveStart(int drive, bool fromRoot, std::string* hostDirectory) = 0;
};

/// The operating system's host.
Host& SystemHost();

/// The host the DOS rules use: the operating system's unless UseHost gave another.
Host& CurrentHost();

/// Makes `host` the one the DOS rules use (nullptr: the operating system's again). Called on the
/// main thread before any DOS path is resolved, or by a test between its cases; the host must
/// outlive its use.
void UseHost(Host* host);
