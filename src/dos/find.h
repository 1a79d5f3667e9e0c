#pragma once
// Directory search with DOS wildcards over 8.3 names.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/host_directory.h"

inline constexpr uint8_t kDosAttrReadOnly = 0x01;
inline constexpr uint8_t kDosAttrHidden = 0x02;
inline constexpr uint8_t kDosAttrSystem = 0x04;
inline constexpr uint8_t kDosAttrVolume = 0x08;
inline constexpr uint8_t kDosAttrDirectory = 0x10;
inline constexpr uint8_t kDosAttrArchive = 0x20;

inline constexpr int kDosFileNameSize = 13;  // "NAME.EXT" and terminator

/// One directory entry as the search delivers it. A host name that is a valid 8.3 name comes as
/// itself, upper-cased (of names that differ only in case, the first in host-name order); any other
/// comes under a short alias such as "FLOORP~1.DWG" for "Floor plan 2.dwg", numbered in host-name
/// order, which every path lookup leads back to the host name.
struct DosFindEntry {
  char name[kDosFileNameSize];  // name and extension as stored, upper case, e.g. "PLAN.DWG"
  uint8_t attributes;           // kDosAttr* bits
  std::string hostName;         // the entry's name in the host directory ("Floor plan 2.dwg")
};

/// A pattern for DosWildcardMatch padded once, for matching many names.
struct DosPattern {
  char padded[11] = {};  // the name's 8 and the extension's 3 characters, upper case
};

/// A running search: the current match and what is left of the search. The matches of a
/// pattern with wildcards are taken from the directory's listing as they are delivered, from
/// the listing as it was when the search began.
struct DosFindData {
  char name[kDosFileNameSize];        // the current match's name and extension
  uint8_t attributes;                 // the current match's attribute bits
  std::string hostPath;               // the current match's host path, which its DOS path opens
  std::string hostDir;                // the host directory searched, resolved once
  std::vector<DosFindEntry> entries;  // the matches found first (".", "..", a name looked up)
  size_t nextEntry = 0;               // the next of them DosFindNext delivers
  std::shared_ptr<const HostDirectoryListing> listing;  // whose entries match after them
  std::string pattern;                                  // what they match
  DosPattern padded;                                    // the same, padded
  int selection = 0;
  DosOrderCursor nextListed;  // where the delivery from the listing, in DOS-name order, stands
  ListedEntry listed;         // the entry of the listing delivered last
};

/// Starts a search for `pattern` (a DOS path whose last component may hold "*" and "?") under
/// `selection`: 0 finds ordinary files only; kDosAttrDirectory finds ordinary files and
/// directories, with "." and ".." in a directory other than a root. Names beginning with "."
/// are hidden; FIFOs, sockets and devices are never delivered. Entries come "." and ".." first,
/// then by name. True when there is a first match, which is then in `find->name`.
bool DosFindFirst(const char* pattern, int selection, DosFindData* find);

/// Delivers the next match of the search into `find->name`; false when there is none.
bool DosFindNext(DosFindData* find);

/// True when the 8.3 `name` (such as "PLAN.DWG") matches the 8.3 wildcard `pattern` (such as
/// "*.DW?"): both are padded to 8 + 3 characters; "*" fills the rest of its part with "?", and
/// "?" matches one character or the padding. Letters are compared without regard to case.
bool DosWildcardMatch(const char* pattern, const char* name);

/// `pattern` padded, for DosPatternMatch.
void PadDosPattern(const char* pattern, DosPattern* padded);

/// DosWildcardMatch with the pattern padded.
bool DosPatternMatch(const DosPattern& pattern, const char* name);
