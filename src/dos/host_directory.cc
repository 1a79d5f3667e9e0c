#include "dos/host_directory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
// the modern line and the library open host paths as they are. A search holds on to the listing
// it delivers from, which a newer one may replace here meanwhile.
using ListingCache = std::unordered_map<std::string, std::shared_ptr<const HostDirectoryListing>>;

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

/// Reads the entries of `listing->hostPath` straight into the listing's text, sorted by host
/// name. False when it cannot be read.
bool ReadEntries(HostDirectoryListing* listing) {
  std::string& text = listing->names;
  std::vector<HostDirectoryEntry>& entries = listing->entries;
  const bool read = CurrentHost().VisitDirectory(listing->hostPath, [&](HostDirectoryName&& name) {
    // The offsets are 32 bits: a listing beyond them is as much as memory can hold.
    if (text.size() + name.name.size() >= UINT32_MAX / 2) throw std::bad_alloc();
    HostDirectoryEntry record;
    // Names beginning with a dot are hidden: never delivered.
    record.type = name.name[0] == '.' ? HostEntryType::kOther : name.type;
    record.hostName = static_cast<uint32_t>(text.size());
    text.append(name.name).push_back('\0');
    entries.push_back(record);
  });
  if (!read) return false;
  std::sort(entries.begin(), entries.end(),
            [&](const HostDirectoryEntry& a, const HostDirectoryEntry& b) {
              return std::strcmp(HostNameOf(*listing, a), HostNameOf(*listing, b)) < 0;
            });
  return true;
}

/// Orders the entries by folded name, host-name order among equal ones.
void IndexByFoldedName(HostDirectoryListing* listing) {
  const uint32_t count = static_cast<uint32_t>(listing->entries.size());
  listing->byFoldedName.resize(count);
  for (uint32_t i = 0; i < count; ++i) listing->byFoldedName[i] = i;
  // Entries are in host-name order, so a stable sort keeps that order among equal folded names.
  std::stable_sort(listing->byFoldedName.begin(), listing->byFoldedName.end(),
                   [&](uint32_t a, uint32_t b) {
                     return CompareFolded(HostNameOf(*listing, listing->entries[a]),
                                          HostNameOf(*listing, listing->entries[b])) < 0;
                   });
}

/// Orders the delivered entries by DOS name.
void IndexByDosName(HostDirectoryListing* listing) {
  const std::vector<HostDirectoryEntry>& entries = listing->entries;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (entries[i].delivered) listing->byDosName.push_back(i);
  }
  std::sort(listing->byDosName.begin(), listing->byDosName.end(), [&](uint32_t a, uint32_t b) {
    return std::strcmp(DosNameOf(*listing, entries[a]), DosNameOf(*listing, entries[b])) < 0;
  });
}

/// Reads a fresh listing of the directory whose status is `status`; nullptr when it fails.
std::shared_ptr<HostDirectoryListing> BuildListing(const std::string& hostPath,
                                                   const HostStatus& status) {
  auto listing = std::make_shared<HostDirectoryListing>();
  listing->hostPath = hostPath;
  listing->device = status.device;
  listing->inode = status.inode;
  listing->modified = status.modifiedNanoseconds;
  listing->readAt = CurrentHost().ClockNanoseconds();
  if (!ReadEntries(listing.get())) return nullptr;
  IndexByFoldedName(listing.get());
  AssignDosNames(listing.get());
  IndexByDosName(listing.get());
  listing->isRoot = CurrentHost().IsRoot(hostPath);
  return listing;
}

/// The cached listing of `hostPath`, or a freshly read one. nullptr when it cannot be read.
std::shared_ptr<const HostDirectoryListing> CachedListing(const std::string& hostPath) {
  HostStatus status;
  if (!CurrentHost().StatusOf(hostPath, &status) || status.type != HostEntryType::kDirectory)
    return nullptr;
  ListingCache& cache = Cache();
  auto found = cache.find(hostPath);
  if (found != cache.end() && ListingIsCurrent(*found->second, status)) return found->second;
  std::shared_ptr<const HostDirectoryListing> listing = BuildListing(hostPath, status);
  if (listing == nullptr) return nullptr;
  if (found != cache.end()) {
    found->second = listing;
    return listing;
  }
  if (cache.size() >= kCachedDirectories) cache.clear();
  return cache.emplace(hostPath, std::move(listing)).first->second;
}

}  // namespace

int CompareFolded(std::string_view a, std::string_view b) {
  auto fold = [](char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  };
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::shared_ptr<const HostDirectoryListing> ReadHostDirectory(const std::string& hostPath) {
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
  auto found = std::lower_bound(listing.entries.begin(), listing.entries.end(), name,
                                [&](const HostDirectoryEntry& entry, const std::string& key) {
                                  return HostNameOf(listing, entry) < std::string_view(key);
                                });
  if (found == listing.entries.end() || HostNameOf(listing, *found) != std::string_view(name)) {
    return nullptr;
  }
  return &*found;
}

const HostDirectoryEntry* FindByFoldedName(const HostDirectoryListing& listing,
                                           const std::string& name) {
  auto found =
      std::lower_bound(listing.byFoldedName.begin(), listing.byFoldedName.end(), name,
                       [&](uint32_t index, const std::string& key) {
                         return CompareFolded(HostNameOf(listing, listing.entries[index]), key) < 0;
                       });
  if (found == listing.byFoldedName.end() ||
      CompareFolded(HostNameOf(listing, listing.entries[*found]), name) != 0) {
    return nullptr;
  }
  return &listing.entries[*found];
}

const HostDirectoryEntry* FindByDosName(const HostDirectoryListing& listing,
                                        const std::string& dosName) {
  auto found =
      std::lower_bound(listing.byDosName.begin(), listing.byDosName.end(), dosName,
                       [&](uint32_t index, const std::string& key) {
                         return std::string_view(DosNameOf(listing, listing.entries[index])) < key;
                       });
  if (found == listing.byDosName.end() ||
      DosNameOf(listing, listing.entries[*found]) != std::string_view(dosName)) {
    return nullptr;
  }
  return &listing.entries[*found];
}
