#pragma once
// Listings of host directories: every entry with its host name, its type and the 8.3 name under
// which the directory search delivers it. A listing is read once and reused while the directory
// is unchanged. Its names lie in one block of text, each entry a few offsets into it, so that a
// folder of a hundred thousand drawings takes a few megabytes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_file_system.h"

/// One entry of a host directory other than "." and "..": where its names are in the listing's
/// text.
struct HostDirectoryEntry {
  uint32_t hostName = 0;  // the name in the host directory
  uint32_t dosName = 0;   // the name the directory search delivers, when `delivered`
  HostEntryType type = HostEntryType::kOther;  // links are followed; dangling ones are kOther
  bool delivered = false;                      // it has a DOS name (hidden entries have none)
  bool keepsItsName = false;                   // its DOS name is its valid 8.3 host name
};

/// The entries of one host directory and the orders in which they are looked up.
struct HostDirectoryListing {
  std::string hostPath;                     // the directory as it was named
  bool isRoot = false;                      // the host root, which has no "." and ".." entries
  std::string names;                        // every name of the entries, each ended by a NUL
  std::vector<HostDirectoryEntry> entries;  // in host-name order (bytewise)
  std::vector<uint32_t> byFoldedName;       // indices by folded name, then by host name
  std::vector<uint32_t> byDosName;          // indices of the delivered entries, by DOS name
  uint64_t device = 0;                      // identity and change time of the directory when read
  uint64_t inode = 0;
  int64_t modified = 0;
  int64_t readAt = 0;  // taken before the directory was read
};

/// The host name of `entry`, ended by a NUL in the listing's text.
inline const char* HostNameOf(const HostDirectoryListing& listing,
                              const HostDirectoryEntry& entry) {
  return listing.names.data() + entry.hostName;
}

/// The DOS name of a delivered `entry`, ended by a NUL in the listing's text.
inline const char* DosNameOf(const HostDirectoryListing& listing, const HostDirectoryEntry& entry) {
  return listing.names.data() + entry.dosName;
}

/// The listing of the host directory `hostPath`, from the cache while the directory is unchanged;
/// nullptr when it cannot be read. The listing stays as it is for as long as it is held.
std::shared_ptr<const HostDirectoryListing> ReadHostDirectory(const std::string& hostPath);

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

/// Compares `a` and `b` with the letters a to z upper-cased: below 0, 0 or above 0.
int CompareFolded(std::string_view a, std::string_view b);

/// Gives every deliverable entry of `listing` (in host-name order, byFoldedName made) its DOS
/// name.
void AssignDosNames(HostDirectoryListing* listing);
