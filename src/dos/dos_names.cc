// The names under which the directory search delivers the entries of a host directory.
#include <unordered_set>

#include "dos/host_directory.h"
#include "dos/short_name.h"

void AssignDosNames(std::vector<HostDirectoryEntry>* entries) {
  // A valid 8.3 name is delivered as itself, upper-cased. Of host names that differ only in case
  // the first in host-name order keeps the name; the others are not delivered.
  std::unordered_set<std::string> taken;
  for (HostDirectoryEntry& entry : *entries) {
    entry.dosName.clear();
    if (entry.type == HostEntryType::kOther || !IsValidShortName(entry.hostName)) continue;
    if (taken.insert(entry.foldedName).second) entry.dosName = entry.foldedName;
  }
}
