#pragma once
// The current drawing's block and layer names, each with its position in its table.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NameIndexEntry {
  std::string name;
  int32_t index;  // position of the record in its table, skipped records counted
};

/// Entries in table order; indexes strictly increase, so a lookup can bisect.
struct NameIndexList {
  std::vector<NameIndexEntry> entries;
};

inline constexpr int kNameLookupSize = 80;

/// Appends a copy of `name` with its table position. 0 when done; the run's code for the
/// allocation that failed otherwise: 5 for the entry, 6 for the copy of its name (the list is
/// then as it was).
int AppendNameIndex(NameIndexList* list, const char* name, int32_t index);

/// The name with `index` as LookupName gives it, in place in the list; empty when there is none.
std::string_view NameAt(const NameIndexList* list, int32_t index);

/// Copies the name with `index` into `buffer` (a drawing's nameLookupBuffer), cut at 79
/// characters, or makes it empty when there is none.
void LookupName(const NameIndexList* list, int32_t index, char buffer[kNameLookupSize]);

/// Empties the list; the room of up to kNameIndexKept entries is kept for the next drawing.
inline constexpr size_t kNameIndexKept = 4096;
void FreeNameIndexList(NameIndexList* list);
