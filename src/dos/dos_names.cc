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

bool Deliverable(uint8_t kind, std::string_view hostName) {
  return static_cast<HostEntryType>(kind & kListedType) != HostEntryType::kOther &&
         hostName[0] != '.';
}

/// The entry numbers of `listing` by folded name.
uint32_t FoldedNumber(const HostDirectoryListing& listing, uint32_t position) {
  return listing.byFoldedName.empty() ? position : listing.byFoldedName[position];
}

/// Of the valid 8.3 names equal but for their case, the first deliverable one in host-name order
/// keeps its name. The names kept that look like aliases (they hold a "~") go into
/// `aliasLike`, upper-cased: no alias may be one of them.
void KeepValidNames(HostDirectoryListing* listing, std::unordered_set<std::string>* aliasLike) {
  const uint32_t count = listing->names.count;
  NameCursor cursor;
  std::string group;
  bool kept = false;
  for (uint32_t position = 0; position < count; ++position) {
    const uint32_t number = FoldedNumber(*listing, position);
    SeekName(listing->names, number, &cursor);
    if (position == 0 || CompareFolded(group, cursor.name) != 0) {
      group = cursor.name;
      kept = false;
    }
    uint8_t& kind = listing->kinds[number];
    if (!kept && Deliverable(kind, cursor.name) && IsValidShortName(cursor.name)) {
      kind |= kListedDelivered | kListedKeepsName;
      kept = true;
      if (cursor.name.find('~') != std::string::npos) aliasLike->insert(UpperCaseCopy(cursor.name));
    }
  }
}

/// Every other deliverable entry, in host-name order, takes the lowest alias that no name kept
/// and no alias given before has.
void GiveAliases(HostDirectoryListing* listing, std::unordered_set<std::string>* taken) {
  NextNumbers nextNumbers;
  NameCursor cursor;
  const uint32_t count = listing->names.count;
  for (SeekName(listing->names, 0, &cursor); cursor.index < count; NextName(&cursor)) {
    uint8_t& kind = listing->kinds[cursor.index];
    if (!Deliverable(kind, cursor.name) || (kind & kListedDelivered) != 0) continue;
    const std::string alias = FreeAlias(
        cursor.name, [taken](const std::string& name) { return taken->count(name) != 0; },
        &nextNumbers);
    if (alias.empty()) continue;
    kind |= kListedDelivered;
    listing->aliased.push_back(cursor.index);
    listing->aliasAt.push_back(static_cast<uint32_t>(listing->aliases.size()));
    listing->aliases.append(alias).push_back('\0');
    taken->insert(alias);
  }
}

/// Orders the delivered entries by DOS name; no order when every entry is delivered and host-name
/// order is DOS-name order.
void IndexByDosName(HostDirectoryListing* listing) {
  const uint32_t count = listing->names.count;
  NameCursor cursor;
  std::string previous, dosName;
  bool inHostOrder = true;
  for (SeekName(listing->names, 0, &cursor); cursor.index < count && inHostOrder;
       NextName(&cursor)) {
    inHostOrder = (listing->kinds[cursor.index] & kListedDelivered) != 0;
    if (!inHostOrder) break;
    DosNameOf(*listing, cursor.index, cursor.name, &dosName);
    inHostOrder = cursor.index == 0 || previous < dosName;
    previous.swap(dosName);
  }
  listing->dosNamesInHostOrder = inHostOrder;
  if (inHostOrder) return;
  ListedEntry entry;
  // The DOS names in plain text for the sort, for as long as it takes.
  std::string text;
  std::vector<uint32_t> starts(count + 1, 0);
  for (uint32_t number = 0; number < count; ++number) {
    starts[number] = static_cast<uint32_t>(text.size());
    if ((listing->kinds[number] & kListedDelivered) == 0) continue;
    ListedEntryAt(*listing, number, &cursor, &entry);
    listing->byDosName.push_back(number);
    text.append(entry.dosName);
  }
  starts[count] = static_cast<uint32_t>(text.size());
  auto nameOf = [&](uint32_t i) {
    return std::string_view(text).substr(starts[i], starts[i + 1] - starts[i]);
  };
  std::sort(listing->byDosName.begin(), listing->byDosName.end(),
            [&](uint32_t a, uint32_t b) { return nameOf(a) < nameOf(b); });
}

/// Whether `name` is a valid 8.3 name with no lower-case letter: its DOS name is itself.
bool IsUpperCaseShortName(const std::string& name) {
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return false;
  }
  return IsValidShortName(name);
}

/// The folder of an archive named the DOS way: when every entry is deliverable under its own
/// host name, a valid 8.3 name in upper case, each keeps it, no alias is given and host-name
/// order is DOS-name order, as the passes below would find, in one pass. False, with nothing
/// changed, when any entry is otherwise.
bool KeepEveryName(HostDirectoryListing* listing) {
  const uint32_t count = listing->names.count;
  NameCursor cursor;
  for (SeekName(listing->names, 0, &cursor); cursor.index < count; NextName(&cursor)) {
    if (!Deliverable(listing->kinds[cursor.index], cursor.name) ||
        !IsUpperCaseShortName(cursor.name)) {
      return false;
    }
  }
  for (uint8_t& kind : listing->kinds) kind |= kListedDelivered | kListedKeepsName;
  listing->dosNamesInHostOrder = true;
  return true;
}

}  // namespace

void AssignDosNames(HostDirectoryListing* listing) {
  if (KeepEveryName(listing)) return;
  // The names an alias may not take: the kept names that look like aliases, then the aliases.
  std::unordered_set<std::string> taken;
  KeepValidNames(listing, &taken);
  GiveAliases(listing, &taken);
  IndexByDosName(listing);
}
