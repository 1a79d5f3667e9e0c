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

// The entries are read in chunks, each sorted and coded on its own, and the chunks merged into
// the listing's names: a large directory is never held whole as plain text.
constexpr size_t kChunkNames = 4096;
constexpr size_t kChunkBytes = size_t{64} * 1024;

/// An entry of a chunk being read: its name's first eight bytes as a number that orders as they
/// do, where its name is in the chunk's text, and its kind.
struct ChunkEntry {
  uint64_t key = 0;
  uint32_t name = 0;
  uint32_t length = 0;
  uint8_t kind = 0;
};

/// The entries read and not yet sorted.
struct Chunk {
  std::string text;
  std::vector<ChunkEntry> entries;
};

/// A sorted chunk: its names coded, with their kinds.
struct SortedRun {
  CodedNames names;
  std::vector<uint8_t> kinds;
  bool foldedInOrder = true;  // its names are in folded order too
};

uint64_t OrderKey(std::string_view name) {
  unsigned char bytes[8] = {};
  memcpy(bytes, name.data(), std::min<size_t>(name.size(), sizeof bytes));
  uint64_t key = 0;
  for (unsigned char byte : bytes) key = key << 8 | byte;
  return key;
}

/// Sorts the chunk's entries by host name into a new run, and empties the chunk.
void SortChunk(Chunk* chunk, std::vector<SortedRun>* runs) {
  const std::string& text = chunk->text;
  std::sort(chunk->entries.begin(), chunk->entries.end(),
            [&text](const ChunkEntry& a, const ChunkEntry& b) {
              if (a.key != b.key) return a.key < b.key;
              return std::string_view(text).substr(a.name, a.length) <
                     std::string_view(text).substr(b.name, b.length);
            });
  SortedRun& run = runs->emplace_back();
  run.kinds.reserve(chunk->entries.size());
  for (const ChunkEntry& entry : chunk->entries) {
    const std::string_view name = std::string_view(text).substr(entry.name, entry.length);
    if (run.foldedInOrder && run.names.count > 0) {
      run.foldedInOrder = CompareFolded(run.names.last, name) <= 0;
    }
    AppendCodedName(&run.names, name);
    run.kinds.push_back(entry.kind);
  }
  chunk->text.clear();
  chunk->entries.clear();
}

/// Merges the sorted runs into the listing's names and kinds, giving back each run's blocks as
/// the merge passes them.
void MergeRuns(std::vector<SortedRun>* runs, HostDirectoryListing* listing, bool* foldedInOrder) {
  if (runs->size() == 1) {
    listing->names = std::move(runs->front().names);
    listing->kinds = std::move(runs->front().kinds);
    *foldedInOrder = runs->front().foldedInOrder;
    return;
  }
  *foldedInOrder = true;
  size_t total = 0;
  for (const SortedRun& run : *runs) total += run.kinds.size();
  listing->kinds.reserve(total);
  std::vector<NameCursor> cursors(runs->size());
  std::vector<uint32_t> heap;  // the runs not yet merged whole, the one with the least name first
  for (uint32_t i = 0; i < runs->size(); ++i) {
    SeekName((*runs)[i].names, 0, &cursors[i]);
    if (cursors[i].index < (*runs)[i].names.count) heap.push_back(i);
  }
  auto later = [&cursors](uint32_t a, uint32_t b) { return cursors[a].name > cursors[b].name; };
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const uint32_t i = heap.back();
    NameCursor& cursor = cursors[i];
    if (*foldedInOrder && listing->names.count > 0) {
      *foldedInOrder = CompareFolded(listing->names.last, cursor.name) <= 0;
    }
    AppendCodedName(&listing->names, cursor.name);
    listing->kinds.push_back((*runs)[i].kinds[cursor.index]);
    if (NextName(&cursor)) {
      ReleaseNamesBefore(&(*runs)[i].names, cursor);
      std::push_heap(heap.begin(), heap.end(), later);
    } else {
      heap.pop_back();
      (*runs)[i] = SortedRun{};
    }
  }
}

/// Reads the entries of `listing->hostPath` into the listing's names and kinds, sorted by host
/// name. False when it cannot be read.
bool ReadEntries(HostDirectoryListing* listing, bool* foldedInOrder) {
  Chunk chunk;
  std::vector<SortedRun> runs;
  uint64_t count = 0;
  const bool read = CurrentHost().VisitDirectory(listing->hostPath, [&](HostDirectoryName&& name) {
    // Entries are numbered in 32 bits: a listing beyond them is as much as memory can hold.
    if (++count >= UINT32_MAX / 2) throw std::bad_alloc();
    // Names beginning with a dot are hidden: never delivered.
    const HostEntryType type = name.name[0] == '.' ? HostEntryType::kOther : name.type;
    chunk.entries.push_back({OrderKey(name.name), static_cast<uint32_t>(chunk.text.size()),
                             static_cast<uint32_t>(name.name.size()), static_cast<uint8_t>(type)});
    chunk.text.append(name.name);
    if (chunk.entries.size() == kChunkNames || chunk.text.size() >= kChunkBytes) {
      SortChunk(&chunk, &runs);
    }
  });
  if (!read) return false;
  if (!chunk.entries.empty() || runs.empty()) SortChunk(&chunk, &runs);
  MergeRuns(&runs, listing, foldedInOrder);
  return true;
}

/// Orders the entries, whose names are not in folded order as they are in host-name order, by
/// folded name, host-name order among equal ones.
void IndexByFoldedName(HostDirectoryListing* listing) {
  const uint32_t count = listing->names.count;
  NameCursor cursor;
  // The names in plain text for the sort, for as long as it takes.
  std::string text;
  std::vector<uint32_t> starts;
  starts.reserve(count + 1);
  for (SeekName(listing->names, 0, &cursor); cursor.index < count; NextName(&cursor)) {
    starts.push_back(static_cast<uint32_t>(text.size()));
    text.append(cursor.name);
  }
  starts.push_back(static_cast<uint32_t>(text.size()));
  auto nameOf = [&](uint32_t i) {
    return std::string_view(text).substr(starts[i], starts[i + 1] - starts[i]);
  };
  listing->byFoldedName.resize(count);
  for (uint32_t i = 0; i < count; ++i) listing->byFoldedName[i] = i;
  // Entries are in host-name order, so a stable sort keeps that order among equal folded names.
  std::stable_sort(listing->byFoldedName.begin(), listing->byFoldedName.end(),
                   [&](uint32_t a, uint32_t b) { return CompareFolded(nameOf(a), nameOf(b)) < 0; });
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
  bool foldedInOrder = true;
  if (!ReadEntries(listing.get(), &foldedInOrder)) return nullptr;
  if (!foldedInOrder) IndexByFoldedName(listing.get());
  AssignDosNames(listing.get());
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
    if (a[i] == b[i]) continue;
    const unsigned char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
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

namespace {

/// The first of `count` positions at which `before(position)` is false; `before` holds for a
/// first part of them.
template <typename Before>
uint32_t FirstNotBefore(uint32_t count, Before before) {
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (before(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

void DosNameOf(const HostDirectoryListing& listing, uint32_t number, std::string_view hostName,
               std::string* dosName) {
  if ((listing.kinds[number] & kListedKeepsName) != 0) {
    dosName->assign(hostName);
    for (char& c : *dosName) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return;
  }
  const auto at = std::lower_bound(listing.aliased.begin(), listing.aliased.end(), number);
  dosName->assign(listing.aliases.data() + listing.aliasAt[at - listing.aliased.begin()]);
}

namespace {

/// The DOS name of entry `number` (delivered), its host name decoded with `cursor`.
const std::string& DosNameAt(const HostDirectoryListing& listing, uint32_t number,
                             NameCursor* cursor, std::string* dosName) {
  SeekName(listing.names, number, cursor);
  DosNameOf(listing, number, cursor->name, dosName);
  return *dosName;
}

}  // namespace

void ListedEntryAt(const HostDirectoryListing& listing, uint32_t number, NameCursor* cursor,
                   ListedEntry* entry) {
  SeekName(listing.names, number, cursor);
  const uint8_t kind = listing.kinds[number];
  entry->number = number;
  entry->type = static_cast<HostEntryType>(kind & kListedType);
  entry->delivered = (kind & kListedDelivered) != 0;
  entry->hostName = cursor->name;
  if (entry->delivered) {
    DosNameOf(listing, number, cursor->name, &entry->dosName);
  } else {
    entry->dosName.clear();
  }
}

bool NextInDosOrder(const HostDirectoryListing& listing, DosOrderCursor* cursor,
                    ListedEntry* entry) {
  const size_t count = listing.dosNamesInHostOrder ? listing.names.count : listing.byDosName.size();
  if (cursor->next >= count) return false;
  const size_t at = cursor->next++;
  ListedEntryAt(listing,
                listing.dosNamesInHostOrder ? static_cast<uint32_t>(at) : listing.byDosName[at],
                &cursor->names, entry);
  return true;
}

bool FindByHostName(const HostDirectoryListing& listing, std::string_view name,
                    ListedEntry* entry) {
  NameCursor cursor;
  const uint32_t at = FirstNotBefore(listing.names.count, [&](uint32_t number) {
    SeekName(listing.names, number, &cursor);
    return std::string_view(cursor.name) < name;
  });
  if (at == listing.names.count) return false;
  SeekName(listing.names, at, &cursor);
  if (cursor.name != name) return false;
  ListedEntryAt(listing, at, &cursor, entry);
  return true;
}

bool FindByFoldedName(const HostDirectoryListing& listing, std::string_view name,
                      ListedEntry* entry) {
  const bool inHostOrder = listing.byFoldedName.empty();
  auto numberAt = [&](uint32_t position) {
    return inHostOrder ? position : listing.byFoldedName[position];
  };
  NameCursor cursor;
  const uint32_t at = FirstNotBefore(listing.names.count, [&](uint32_t position) {
    SeekName(listing.names, numberAt(position), &cursor);
    return CompareFolded(cursor.name, name) < 0;
  });
  if (at == listing.names.count) return false;
  SeekName(listing.names, numberAt(at), &cursor);
  if (CompareFolded(cursor.name, name) != 0) return false;
  ListedEntryAt(listing, numberAt(at), &cursor, entry);
  return true;
}

bool FindByDosName(const HostDirectoryListing& listing, std::string_view dosName,
                   ListedEntry* entry) {
  const bool inHostOrder = listing.dosNamesInHostOrder;
  const auto count =
      static_cast<uint32_t>(inHostOrder ? listing.names.count : listing.byDosName.size());
  auto numberAt = [&](uint32_t position) {
    return inHostOrder ? position : listing.byDosName[position];
  };
  NameCursor cursor;
  std::string name;
  const uint32_t at = FirstNotBefore(count, [&](uint32_t position) {
    return std::string_view(DosNameAt(listing, numberAt(position), &cursor, &name)) < dosName;
  });
  if (at == count || DosNameAt(listing, numberAt(at), &cursor, &name) != dosName) return false;
  ListedEntryAt(listing, numberAt(at), &cursor, entry);
  return true;
}
