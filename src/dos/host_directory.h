#pragma once
// Listings of host directories: every entry with its host name, its type and the 8.3 name under
// which the directory search delivers it. A listing is read once and reused while the directory
// is unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_file_system.h"

/// One entry of a host directory other than "." and "..".
struct HostDirectoryEntry {
  std::string hostName;    // the name in the host directory
  std::string foldedName;  // the host name with the letters a to z upper-cased
  std::string dosName;     // the name the directory search delivers; empty: never delivered
  HostEntryType type = HostEntryType::kOther;  // links are followed; dangling ones are kOther
};

/// The entries of one host directory and the orders in which they are looked up.
struct HostDirectoryListing {
  std::string hostPath;                     // the directory as it was named
  bool isRoot = false;                      // the host root, which has no "." and ".." entries
  std::vector<HostDirectoryEntry> entries;  // in host-name order (bytewise)
  std::vector<uint32_t> byFoldedName;       // indices by folded name, then by host name
  std::vector<uint32_t> byDosName;          // indices of the delivered entries, by DOS name
  uint64_t device = 0;                      // identity and change time of the directory when read
  uint64_t inode = 0;
  int64_t modified = 0;
  int64_t readAt = 0;  // taken before the directory was read
};

/// The listing of the host directory `hostPath`, from the cache while the directory is unchanged;
/// nullptr when it cannot be read. The listing stays valid until the next call.
const HostDirectoryListing* ReadHostDirectory(const std::string& hostPath);

/// True when a listing of `hostPath` has been read before (it may since have changed).
bool HasCachedHostDirectory(const std::string& hostPath);

/// The entry whose host name is exactly `name`; nullptr when there is none.
const HostDirectoryEntry* FindByHostName(const HostDirectoryListing& listing,
                                         const std::string& name);

/// The entry whose host name equals `name` without regard to the case of a to z, the first of
/// several in host-name order; nullptr when there is none.
const HostDirectoryEntry* FindByFoldedName(const HostDirectoryListing& listing,
                                           const std::string& name);

/// The entry delivered under the upper-case 8.3 name `dosName`; nullptr when there is none.
const HostDirectoryEntry* FindByDosName(const HostDirectoryListing& listing,
                                        const std::string& dosName);

/// Gives every deliverable entry of `entries` (in host-name order) its DOS name.
void AssignDosNames(std::vector<HostDirectoryEntry>* entries);
