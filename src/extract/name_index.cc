// The current drawing's block and layer names with their table positions.
#include "extract/name_index.h"

#include <algorithm>
#include <cstring>
#include <new>

int AppendNameIndex(NameIndexList* list, const char* name, int32_t index) {
  // The entry is made first and the copy of its name second, so each failure has its own code.
  try {
    list->entries.push_back(NameIndexEntry{std::string(), index});
  } catch (const std::bad_alloc&) {
    return 5;
  }
  try {
    list->entries.back().name = name;
  } catch (const std::bad_alloc&) {
    list->entries.pop_back();
    return 6;
  }
  return 0;
}

std::string_view NameAt(const NameIndexList* list, int32_t index) {
  if (index < 0 || list->entries.empty()) return {};
  // The n-th entry's index is at least n, so the entry sought lies no further than `index`;
  // when no record before it was skipped it lies right there.
  const size_t last = std::min(static_cast<size_t>(index), list->entries.size() - 1);
  auto entry = list->entries.begin() + static_cast<std::ptrdiff_t>(last);
  if (entry->index != index) {
    entry = std::lower_bound(
        list->entries.begin(), entry, index,
        [](const NameIndexEntry& candidate, int32_t wanted) { return candidate.index < wanted; });
  }
  if (entry->index != index) return {};
  return std::string_view(entry->name).substr(0, kNameLookupSize - 1);
}

void LookupName(const NameIndexList* list, int32_t index, char buffer[kNameLookupSize]) {
  const std::string_view name = NameAt(list, index);
  if (!name.empty()) std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
}

void FreeNameIndexList(NameIndexList* list) {
  if (list->entries.capacity() > kNameIndexKept) {
    std::vector<NameIndexEntry>().swap(list->entries);
  } else {
    list->entries.clear();
  }
}
