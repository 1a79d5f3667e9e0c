// Gathering the tags of the insertions, drawing by drawing, into the inventory of a run.
#include "extract/tag_inventory.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/ascii_case.h"
#include "extract/number_text.h"
#include "template/template.h"

namespace {

constexpr int kMaxPrecision = 10;

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), IsWhiteSpace);
}

/// Whether `value` is a number written as an N column writes it: an optional minus, the whole
/// digits without a leading zero (a single 0 aside), and digits after a point when there is
/// one; no plus, no blank, no exponent. `places` is the count of digits after the point.
bool IsPlainNumber(const std::string& value, int* places) {
  size_t at = value.size() > 0 && value[0] == '-' ? 1 : 0;
  const size_t whole = at;
  while (at < value.size() && IsDigit(value[at])) ++at;
  if (at == whole || (value[whole] == '0' && at - whole > 1)) return false;
  *places = 0;
  if (at == value.size()) return true;
  if (value[at] != '.') return false;
  const size_t point = at++;
  while (at < value.size() && IsDigit(value[at])) ++at;
  *places = static_cast<int>(at - point - 1);
  return at == value.size() && *places > 0 && *places <= kMaxPrecision;
}

/// What one value tells of its tag: its width, and whether an N column with the decimal places
/// of the tag's numbers writes it back unchanged.
void TakeValue(TagEntry* entry, const std::string& value) {
  entry->width = std::max(entry->width, value.size());
  if (IsBlank(value)) return;
  const bool first = !entry->anyValue;
  if (first) entry->sample = value;
  entry->anyValue = true;
  if (!entry->allNumbers) return;
  int places = 0;
  if (!IsPlainNumber(value, &places) || (!first && places != entry->precision)) {
    entry->allNumbers = false;
    return;
  }
  char digits[kNumberTextSize];
  const size_t length = FormatFixed(AttributeNumber(value), places, digits);
  if (std::string_view(digits, length) != value) {  // more digits than a double holds
    entry->allNumbers = false;
    return;
  }
  entry->precision = places;
  entry->wholeWidth = std::max(entry->wholeWidth, length - (places > 0 ? places + 1 : 0));
}

/// The entry of (block, tag), made at the end of the inventory when it is new.
TagEntry* EntryOf(TagInventory* inventory, const std::string& block, const std::string& tag,
                  bool* made) {
  std::string key = block;
  key += '\0';
  key += tag;
  auto [position, isNew] = inventory->positions.try_emplace(key, inventory->entries.size());
  *made = isNew;
  if (isNew) {
    TagEntry& entry = inventory->entries.emplace_back();
    entry.block = block;
    entry.tag = tag;
  }
  return &inventory->entries[position->second];
}

}  // namespace

bool TagIsNumeric(const TagEntry& entry) { return entry.anyValue && entry.allNumbers; }

void BeginInsertionTags(InsertionTags* insertion, std::string_view block) {
  insertion->block.assign(block);
  insertion->attributes.clear();
}

void AddInsertionTag(InsertionTags* insertion, std::string_view tag, std::string_view value) {
  std::string upper = UpperCased(tag);
  value = value.substr(0, kAttributeValueSize - 1);
  for (TagValue& seen : insertion->attributes) {
    if (seen.tag == upper) {
      seen.value.assign(value);
      return;
    }
  }
  insertion->attributes.push_back({std::move(upper), std::string(value)});
}

void AddInsertion(TagInventory* drawing, const InsertionTags& insertion) {
  if (!insertion.attributes.empty()) ++drawing->insertions;
  for (const TagValue& attribute : insertion.attributes) {
    bool made;
    TagEntry* entry = EntryOf(drawing, insertion.block, attribute.tag, &made);
    if (made) entry->drawings = 1;
    ++entry->insertions;
    TakeValue(entry, attribute.value);
  }
}

void MergeDrawingTags(TagInventory* run, const TagInventory& drawing, std::string_view drawingName,
                      std::string_view drawingPath) {
  if (drawing.entries.empty()) return;
  run->insertions += drawing.insertions;
  run->longestDrawingName = std::max(run->longestDrawingName, drawingName.size());
  run->longestDrawingPath = std::max(run->longestDrawingPath, drawingPath.size());
  for (const TagEntry& seen : drawing.entries) {
    bool made;
    TagEntry* entry = EntryOf(run, seen.block, seen.tag, &made);
    entry->insertions += seen.insertions;
    entry->drawings += seen.drawings;
    entry->width = std::max(entry->width, seen.width);
    entry->allNumbers = entry->allNumbers && seen.allNumbers &&
                        (!entry->anyValue || !seen.anyValue || entry->precision == seen.precision);
    if (!entry->anyValue) entry->sample = seen.sample;
    entry->anyValue = entry->anyValue || seen.anyValue;
    if (seen.anyValue) entry->precision = seen.precision;
    entry->wholeWidth = std::max(entry->wholeWidth, seen.wholeWidth);
  }
}

std::vector<const TagEntry*> SortedTagEntries(const TagInventory& inventory) {
  std::vector<const TagEntry*> sorted;
  sorted.reserve(inventory.entries.size());
  for (const TagEntry& entry : inventory.entries) sorted.push_back(&entry);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TagEntry* a, const TagEntry* b) { return a->block < b->block; });
  return sorted;
}
