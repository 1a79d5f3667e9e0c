#pragma once
// Listings of host directories: every entry with its host name, its type and the 8.3 name under
// which the directory search delivers it. A listing is read once and reused while the directory
// is unchanged. Its names are coded against their neighbours in host-name order, and an order
// that is host-name order is not kept at all, so that a folder of a hundred thousand drawings
// named as DOS names takes about half a megabyte.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/coded_names.h"
#include "host/host_file_system.h"

/// What a listing keeps of each entry, in one byte: its type and whether and how it is
/// delivered.
inline constexpr uint8_t kListedType = 0x03;       // its HostEntryType
inline constexpr uint8_t kListedDelivered = 0x04;  // it has a DOS name (hidden entries have none)
inline constexpr uint8_t kListedKeepsName = 0x08;  // its DOS name is its valid 8.3 host name

/// The entries of one host directory other than "." and "..", by number in host-name order
/// (bytewise), and the orders in which they are looked up.
struct HostDirectoryListing {
  std::string hostPath;        // the directory as it was named
  bool isRoot = false;         // the host root, which has no "." and ".." entries
  CodedNames names;            // the entries' host names
  std::vector<uint8_t> kinds;  // each entry's type and kListed* bits
  // The entries whose DOS name is an alias, in order, and their aliases, each ended by a NUL.
  std::vector<uint32_t> aliased;
  std::vector<uint32_t> aliasAt;
  std::string aliases;
  std::vector<uint32_t> byFoldedName;  // by folded name, then by host name; empty: host order
  std::vector<uint32_t> byDosName;     // the delivered entries by DOS name
  bool dosNamesInHostOrder = false;    // instead of byDosName: every entry, in host order
  uint64_t device = 0;                 // identity and change time of the directory when read
  uint64_t inode = 0;
  int64_t modified = 0;
  int64_t readAt = 0;  // taken before the directory was read
};

/// One entry of a listing, as a lookup or a delivery finds it.
struct ListedEntry {
  uint32_t number = 0;  // in host-name order
  HostEntryType type = HostEntryType::kOther;
  bool delivered = false;
  std::string hostName;
  std::string dosName;  // when delivered
};

/// The DOS name of the delivered entry `number`, whose host name is `hostName`, into `dosName`.
void DosNameOf(const HostDirectoryListing& listing, uint32_t number, std::string_view hostName,
               std::string* dosName);

/// The entry of number `number`, its names decoded with `cursor` (kept for the next call).
void ListedEntryAt(const HostDirectoryListing& listing, uint32_t number, NameCursor* cursor,
                   ListedEntry* entry);

/// Where a delivery of a listing's entries in DOS-name order stands.
struct DosOrderCursor {
  size_t next = 0;  // of the delivered entries in DOS-name order
  NameCursor names;
};

/// The next delivered entry in DOS-name order into `entry`; false when none is left.
bool NextInDosOrder(const HostDirectoryListing& listing, DosOrderCursor* cursor,
                    ListedEntry* entry);

/// The listing of the host directory `hostPath`, from the cache while the directory is unchanged;
/// nullptr when it cannot be read. The listing stays as it is for as long as it is held.
std::shared_ptr<const HostDirectoryListing> ReadHostDirectory(const std::string& hostPath);

/// True when a listing of `hostPath` has been read before (it may since have changed).
bool HasCachedHostDirectory(const std::string& hostPath);

/// The entry whose host name is exactly `name` into `entry`; false when there is none.
bool FindByHostName(const HostDirectoryListing& listing, std::string_view name, ListedEntry* entry);

/// The entry whose host name equals `name` without regard to the case of a to z, the first of
/// several in host-name order; false when there is none.
bool FindByFoldedName(const HostDirectoryListing& listing, std::string_view name,
                      ListedEntry* entry);

/// The entry delivered under the upper-case 8.3 name `dosName`; false when there is none.
bool FindByDosName(const HostDirectoryListing& listing, std::string_view dosName,
                   ListedEntry* entry);

/// Compares `a` and `b` with the letters a to z upper-cased: below 0, 0 or above 0.
int CompareFolded(std::string_view a, std::string_view b);

/// Gives every deliverable entry of `listing` (names and kinds read, byFoldedName made) its DOS
/// name, and orders the delivered entries by DOS name.
void AssignDosNames(HostDirectoryListing* listing);
