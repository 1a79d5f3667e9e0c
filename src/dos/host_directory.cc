#include "dos/host_directory.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>

#include "dos/short_name.h"
#include "host/host.h"

namespace {

// A listing is trusted only when the directory's change time lies well away from the time it was
// read: the change time has the kernel's coarse granularity, so a change in the same tick as the
// reading would otherwise leave it as it was. (A change time in the future, as unpacked archives
// may leave, is far from any later change.)
constexpr int64_t kSettledNanoseconds = 100'000'000;
constexpr size_t kCachedDirectories = 32;

// The listings the DOS rules read last, for the process. Only the thread of the classic front end
// uses them: its searches and its opening of DOS paths; the workers are handed files opened, and
// the modern line and the library open host paths as they are.
using ListingCache = std::unordered_map<std::string, std::unique_ptr<HostDirectoryListing>>;

ListingCache& Cache() {
  static ListingCache cache;
  return cache;
}

/// True when `listing` still describes the directory whose status is `status`.
bool ListingIsCurrent(const HostDirectoryListing& listing, const HostStatus& status) {
  return listing.device == status.device && listing.inode == status.inode &&
         listing.modified == status.modifiedNanoseconds &&
         std::abs(listing.modified - listing.readAt) > kSettledNanoseconds;
}

/// Reads the entries of `listing->hostPath`, sorted by host name. False when it cannot be read.
bool ReadEntries(HostDirectoryListing* listing) {
  std::vector<HostDirectoryName> names;
  if (!CurrentHost().ListDirectory(listing->hostPath, &names)) return false;
  listing->entries.reserve(names.size());
  for (HostDirectoryName& name : names) {
    HostDirectoryEntry record;
    // Names beginning with a dot are hidden: never delivered.
    record.type = name.name[0] == '.' ? HostEntryType::kOther : name.type;
    record.foldedName = UpperCaseCopy(name.name);
    record.hostName = std::move(name.name);
    listing->entries.push_back(std::move(record));
  }
  std::sort(listing->entries.begin(), listing->entries.end(),
            [](const HostDirectoryEntry& a, const HostDirectoryEntry& b) {
              return a.hostName < b.hostName;
            });
  return true;
}

/// Builds the two lookup orders of a listing whose entries are read and named.
void IndexEntries(HostDirectoryListing* listing) {
  const std::vector<HostDirectoryEntry>& entries = listing->entries;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    listing->byFoldedName.push_back(i);
    if (!entries[i].dosName.empty()) listing->byDosName.push_back(i);
  }
  // Entries are in host-name order, so a stable sort keeps that order among equal folded names.
  std::stable_sort(
      listing->byFoldedName.begin(), listing->byFoldedName.end(),
      [&](uint32_t a, uint32_t b) { return entries[a].foldedName < entries[b].foldedName; });
  std::sort(listing->byDosName.begin(), listing->byDosName.end(),
            [&](uint32_t a, uint32_t b) { return entries[a].dosName < entries[b].dosName; });
}

/// Reads a fresh listing of the directory whose status is `status`; nullptr when it fails.
std::unique_ptr<HostDirectoryListing> BuildListing(const std::string& hostPath,
                                                   const HostStatus& status) {
  auto listing = std::make_unique<HostDirectoryListing>();
  listing->hostPath = hostPath;
  listing->device = status.device;
  listing->inode = status.inode;
  listing->modified = status.modifiedNanoseconds;
  listing->readAt = CurrentHost().ClockNanoseconds();
  if (!ReadEntries(listing.get())) return nullptr;
  AssignDosNames(&listing->entries);
  IndexEntries(listing.get());
  listing->isRoot = CurrentHost().IsRoot(hostPath);
  return listing;
}

/// The cached listing of `hostPath`, or a freshly read one. nullptr when it cannot be read.
const HostDirectoryListing* CachedListing(const std::string& hostPath) {
  HostStatus status;
  if (!CurrentHost().StatusOf(hostPath, &status) || status.type != HostEntryType::kDirectory)
    return nullptr;
  ListingCache& cache = Cache();
  auto found = cache.find(hostPath);
  if (found != cache.end() && ListingIsCurrent(*found->second, status)) return found->second.get();
  std::unique_ptr<HostDirectoryListing> listing = BuildListing(hostPath, status);
  if (listing == nullptr) return nullptr;
  if (found != cache.end()) {
    found->second = std::move(listing);
    return found->second.get();
  }
  if (cache.size() >= kCachedDirectories) cache.clear();
  return cache.emplace(hostPath, std::move(listing)).first->second.get();
}

}  // namespace

const HostDirectoryListing* ReadHostDirectory(const std::string& hostPath) {
  try {
    return CachedListing(hostPath);
  } catch (const std::bad_alloc&) {
    Cache().clear();
    return nullptr;
  }
}

bool HasCachedHostDirectory(const std::string& hostPath) {
  return Cache().find(hostPath) != Cache().end();
}

const HostDirectoryEntry* FindByHostName(const HostDirectoryListing& listing,
                                         const std::string& name) {
  auto found = std::lower_bound(
      listing.entries.begin(), listing.entries.end(), name,
      [](const HostDirectoryEntry& entry, const std::string& key) { return entry.hostName < key; });
  if (found == listing.entries.end() || found->hostName != name) return nullptr;
  return &*found;
}

const HostDirectoryEntry* FindByFoldedName(const HostDirectoryListing& listing,
                                           const std::string& name) {
  std::string folded = UpperCaseCopy(name);
  auto found = std::lower_bound(listing.byFoldedName.begin(), listing.byFoldedName.end(), folded,
                                [&](uint32_t index, const std::string& key) {
                                  return listing.entries[index].foldedName < key;
                                });
  if (found == listing.byFoldedName.end() || listing.entries[*found].foldedName != folded) {
    return nullptr;
  }
  return &listing.entries[*found];
}

const HostDirectoryEntry* FindByDosName(const HostDirectoryListing& listing,
                                        const std::string& dosName) {
  auto found = std::lower_bound(
      listing.byDosName.begin(), listing.byDosName.end(), dosName,
      [&](uint32_t index, const std::string& key) { return listing.entries[index].dosName < key; });
  if (found == listing.byDosName.end() || listing.entries[*found].dosName != dosName) {
    return nullptr;
  }
  return &listing.entries[*found];
}
