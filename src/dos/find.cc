// Directory search over the DOS names of a host directory.
#include "dos/find.h"

#include <cstring>
#include <new>
#include <string>

#include "dos/host_directory.h"
#include "dos/host_path.h"
#include "dos/short_name.h"
#include "host/host.h"
#include "host/host_file_system.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

/// Appends a match to the search, in delivery order.
void AddMatch(DosFindData* find, const std::string& name, uint8_t attributes,
              const std::string& hostName) {
  DosFindEntry entry{};
  strncpy(entry.name, name.c_str(), kDosFileNameSize - 1);
  entry.attributes = attributes;
  entry.hostName = hostName;
  find->entries.push_back(entry);
}

uint8_t Attributes(HostEntryType type) {
  return type == HostEntryType::kDirectory ? kDosAttrDirectory : kDosAttrArchive;
}

/// True when an entry of `type` belongs to the selection.
bool Selected(HostEntryType type, int selection) {
  if (type == HostEntryType::kFile) return true;
  return type == HostEntryType::kDirectory && (selection & kDosAttrDirectory) != 0;
}

/// Adds "." and ".." when the selection takes directories, `dir` is not a root and `pattern`
/// matches them.
void AddDotEntries(DosFindData* find, const std::string& dir, const std::string& pattern,
                   int selection) {
  if ((selection & kDosAttrDirectory) == 0 || CurrentHost().IsRoot(dir)) return;
  for (const char* name : {".", ".."}) {
    if (DosWildcardMatch(pattern.c_str(), name)) AddMatch(find, name, kDosAttrDirectory, name);
  }
}

/// Finds the one entry a pattern without wildcards names: first by its 8.3 form as a host name
/// (one status call), else through the directory's listing.
void FindNamedEntry(DosFindData* find, const std::string& dir, const std::string& pattern,
                    int selection) {
  std::string dosName = NormalizeShortName(pattern);
  if (dosName == "." || dosName == "..") {
    AddDotEntries(find, dir, dosName, selection);
    return;
  }
  HostStatus status;
  if (IsValidShortName(dosName) && CurrentHost().StatusOf(JoinHostPath(dir, dosName), &status)) {
    // An upper-case valid 8.3 host name always keeps its own name.
    if (status.type != HostEntryType::kOther) {
      if (Selected(status.type, selection)) {
        AddMatch(find, dosName, Attributes(status.type), dosName);
      }
      return;
    }
  }
  const std::shared_ptr<const HostDirectoryListing> listing = ReadHostDirectory(dir);
  if (listing == nullptr) return;
  ListedEntry entry;
  if (FindByDosName(*listing, dosName, &entry) && Selected(entry.type, selection)) {
    AddMatch(find, entry.dosName, Attributes(entry.type), entry.hostName);
  }
}

/// Finds "." and ".." when they match the wildcard `pattern`; the entries of `dir` that match
/// it are taken from its listing as they are delivered.
void FindMatchingEntries(DosFindData* find, const std::string& dir, const std::string& pattern,
                         int selection) {
  std::shared_ptr<const HostDirectoryListing> listing = ReadHostDirectory(dir);
  if (listing == nullptr) return;
  AddDotEntries(find, dir, pattern, selection);
  find->listing = std::move(listing);
  find->pattern = pattern;
  PadDosPattern(pattern.c_str(), &find->padded);
  find->selection = selection;
}

/// The next entry of the listing that matches the search, in `find`; false when none is left.
bool NextListedMatch(DosFindData* find) {
  const HostDirectoryListing& listing = *find->listing;
  ListedEntry& entry = find->listed;
  while (NextInDosOrder(listing, &find->nextListed, &entry)) {
    const char* dosName = entry.dosName.c_str();
    if (Selected(entry.type, find->selection) && DosPatternMatch(find->padded, dosName)) {
      strncpy(find->name, dosName, kDosFileNameSize - 1);
      find->name[kDosFileNameSize - 1] = '\0';
      find->attributes = Attributes(entry.type);
      find->hostPath = JoinHostPath(find->hostDir, entry.hostName);
      return true;
    }
  }
  find->listing.reset();
  return false;
}

/// Collects every match of the search; false when there is no memory for them.
bool CollectMatches(const char* pattern, int selection, DosFindData* find) {
  try {
    size_t length = strlen(pattern);
    size_t cut = length;
    while (cut > 0 && !IsSeparator(pattern[cut - 1]) && !(cut == 2 && pattern[1] == ':')) --cut;
    std::string name(pattern + cut);
    if (name.empty()) return true;
    std::string& dir = find->hostDir;
    if (!ResolveDosPath(std::string(pattern, cut).c_str(), &dir)) return true;
    if (HasWildcards(name)) {
      FindMatchingEntries(find, dir, name, selection);
    } else {
      FindNamedEntry(find, dir, name, selection);
    }
    return true;
  } catch (const std::bad_alloc&) {
    find->entries.clear();
    find->listing.reset();
    return false;
  }
}

}  // namespace

bool DosFindFirst(const char* pattern, int selection, DosFindData* find) {
  find->entries.clear();
  find->hostDir.clear();
  find->nextEntry = 0;
  find->listing.reset();
  find->nextListed = DosOrderCursor{};
  find->name[0] = '\0';
  find->attributes = 0;
  if (!CollectMatches(pattern, selection, find)) return false;
  return DosFindNext(find);
}

bool DosFindNext(DosFindData* find) {
  if (find->nextEntry >= find->entries.size()) {
    return find->listing != nullptr && NextListedMatch(find);
  }
  const DosFindEntry& entry = find->entries[find->nextEntry++];
  memcpy(find->name, entry.name, kDosFileNameSize);
  find->attributes = entry.attributes;
  find->hostPath = JoinHostPath(find->hostDir, entry.hostName);
  return true;
}
