// The names under which the directory search delivers the entries of a host directory.
//
// A valid 8.3 host name is delivered as itself, upper-cased; of host names that differ only in
// case the first in host-name order keeps the name. Every other entry gets a short alias: the
// first six valid characters of the part before the last dot, upper-cased, then "~" and the
// lowest number that makes the name unique in the directory, then a dot and the first three
// valid characters after the last dot (if there are any). The number is counted in host-name
// order, and a number of more digits takes its room from the six characters (FLOORP~9,
// FLOOR~10).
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
std::string FreeAlias(const std::string& hostName, const std::unordered_set<std::string>& taken,
                      NextNumbers* nextNumbers) {
  AliasParts parts = AliasPartsOf(hostName);
  int& number = (*nextNumbers)[parts.prefix + "." + parts.ext];
  if (number == 0) number = 1;
  for (; number < 1000000; ++number) {
    std::string alias = AliasName(parts, number);
    if (taken.count(alias) == 0) {
      ++number;
      return alias;
    }
  }
  return "";
}

bool Deliverable(const HostDirectoryEntry& entry) {
  return entry.type != HostEntryType::kOther && entry.hostName[0] != '.';
}

}  // namespace

void AssignDosNames(std::vector<HostDirectoryEntry>* entries) {
  std::unordered_set<std::string> taken;
  for (HostDirectoryEntry& entry : *entries) {
    entry.dosName.clear();
    if (Deliverable(entry) && IsValidShortName(entry.hostName) &&
        taken.insert(entry.foldedName).second) {
      entry.dosName = entry.foldedName;
    }
  }
  NextNumbers nextNumbers;
  for (HostDirectoryEntry& entry : *entries) {
    if (!Deliverable(entry) || !entry.dosName.empty()) continue;
    entry.dosName = FreeAlias(entry.hostName, taken, &nextNumbers);
    if (!entry.dosName.empty()) taken.insert(entry.dosName);
  }
}
