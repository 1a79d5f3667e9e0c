// The names under which the directory search delivers the entries of a host directory.
//
// A valid 8.3 host name is delivered as itself, upper-cased; of host names that differ only in
// case the first in host-name order keeps the name. Every other entry gets a short alias: the
// first six valid characters of the part before the last dot, upper-cased, then "~" and the
// lowest number that makes the name unique in the directory, then a dot and the first three
// valid characters after the last dot (if there are any). The number is counted in host-name
// order, and a number of more digits takes its room from the six characters (FLOORP~9,
// FLOOR~10).
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "dos/host_directory.h"
#include "dos/short_name.h"

namespace {

constexpr int kAliasPrefixLength = 6;
constexpr int kShortNameLength = 8;
constexpr int kShortExtLength = 3;

/// The first `limit` valid characters of `text`, upper-cased.
std::string ValidCharacters(const std::string& text, int limit) {
  std::string result;
  for (char c : text) {
    if (static_cast<int>(result.size()) == limit) break;
    if (IsShortNameCharacter(static_cast<unsigned char>(c))) result += c;
  }
  return UpperCaseCopy(result);
}

/// The parts an alias is built from: its prefix of up to six characters and its extension.
struct AliasParts {
  std::string prefix;
  std::string ext;
};

AliasParts AliasPartsOf(const std::string& hostName) {
  size_t dot = hostName.rfind('.');
  if (dot == std::string::npos) return {ValidCharacters(hostName, kAliasPrefixLength), ""};
  return {ValidCharacters(hostName.substr(0, dot), kAliasPrefixLength),
          ValidCharacters(hostName.substr(dot + 1), kShortExtLength)};
}

/// The alias with number `number`, its prefix shortened to leave room for the number.
std::string AliasName(const AliasParts& parts, int number) {
  std::string tail = "~" + std::to_string(number);
  std::string name = parts.prefix.substr(0, kShortNameLength - tail.size()) + tail;
  if (!parts.ext.empty()) name += "." + parts.ext;
  return name;
}

/// Tells which numbers each alias stem has used, so that numbering is not searched from 1 again.
using NextNumbers = std::unordered_map<std::string, int>;

/// The lowest free alias for `hostName`, or "" when every number is taken.
template <typename Taken>
std::string FreeAlias(const std::string& hostName, const Taken& taken, NextNumbers* nextNumbers) {
  AliasParts parts = AliasPartsOf(hostName);
  int& number = (*nextNumbers)[parts.prefix + "." + parts.ext];
  if (number == 0) number = 1;
  for (; number < 1000000; ++number) {
    std::string alias = AliasName(parts, number);
    if (!taken(alias)) {
      ++number;
      return alias;
    }
  }
  return "";
}

bool Deliverable(const HostDirectoryListing& listing, const HostDirectoryEntry& entry) {
  return entry.type != HostEntryType::kOther && HostNameOf(listing, entry)[0] != '.';
}

/// Gives `entry` the DOS name `name`: its host name itself when they are the same, else a copy
/// in the listing's text.
void GiveDosName(HostDirectoryListing* listing, HostDirectoryEntry* entry,
                 const std::string& name) {
  if (name == HostNameOf(*listing, *entry)) {
    entry->dosName = entry->hostName;
  } else {
    entry->dosName = static_cast<uint32_t>(listing->names.size());
    listing->names.append(name).push_back('\0');
  }
  entry->delivered = true;
}

}  // namespace

void AssignDosNames(HostDirectoryListing* listing) {
  std::vector<HostDirectoryEntry>& entries = listing->entries;
  const std::vector<uint32_t>& byFolded = listing->byFoldedName;
  // Of the valid 8.3 names equal but for their case, the first in host-name order keeps its name.
  for (size_t at = 0; at < byFolded.size();) {
    size_t end = at + 1;
    while (end < byFolded.size() &&
           CompareFolded(HostNameOf(*listing, entries[byFolded[at]]),
                         HostNameOf(*listing, entries[byFolded[end]])) == 0) {
      ++end;
    }
    for (size_t i = at; i < end; ++i) {
      HostDirectoryEntry& entry = entries[byFolded[i]];
      const std::string hostName = HostNameOf(*listing, entry);
      if (Deliverable(*listing, entry) && IsValidShortName(hostName)) {
        GiveDosName(listing, &entry, UpperCaseCopy(hostName));
        entry.keepsItsName = true;
        break;
      }
    }
    at = end;
  }
  // Every other deliverable entry takes the lowest alias that no name kept and no alias given
  // before has.
  std::unordered_set<std::string> aliases;
  auto taken = [&](const std::string& alias) {
    if (aliases.count(alias) != 0) return true;
    auto at = std::lower_bound(
        byFolded.begin(), byFolded.end(), alias, [&](uint32_t index, const std::string& key) {
          return CompareFolded(HostNameOf(*listing, entries[index]), key) < 0;
        });
    for (; at != byFolded.end() && CompareFolded(HostNameOf(*listing, entries[*at]), alias) == 0;
         ++at) {
      if (entries[*at].keepsItsName) return true;
    }
    return false;
  };
  NextNumbers nextNumbers;
  for (HostDirectoryEntry& entry : entries) {
    if (!Deliverable(*listing, entry) || entry.delivered) continue;
    const std::string alias = FreeAlias(HostNameOf(*listing, entry), taken, &nextNumbers);
    if (alias.empty()) continue;
    GiveDosName(listing, &entry, alias);
    aliases.insert(alias);
  }
}
