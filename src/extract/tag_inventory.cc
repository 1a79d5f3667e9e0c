// Gathering the tags of the insertions, drawing by drawing, into the inventory of a run.
#include "extract/tag_inventory.h"

#include <algorithm>
#include <cmath>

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

/// The decimal places the number written in [begin, end) shows: the digits behind its point,
/// less its exponent.
int DecimalPlaces(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && *p != '.' && *p != 'e' && *p != 'E') ++p;
  long places = 0;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && IsDigit(*p)) ++p, ++places;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long exponent = 0;
    while (p < end && IsDigit(*p) && exponent < 100000) exponent = exponent * 10 + (*p++ - '0');
    places += negative ? exponent : -exponent;
  }
  return static_cast<int>(std::clamp<long>(places, 0, kMaxPrecision));
}

/// What one value tells of its tag: its width, whether it is a number and how it is written.
void TakeValue(TagEntry* entry, const std::string& value) {
  entry->width = std::max(entry->width, value.size());
  if (IsBlank(value)) return;
  if (!entry->anyValue) entry->sample = value;
  entry->anyValue = true;
  if (!entry->allNumbers) return;
  const char* end;
  const double number = AttributeNumber(value.c_str(), &end);
  const char* rest = end;
  while (IsWhiteSpace(*rest)) ++rest;
  if (end == value.c_str() || *rest != '\0' || !std::isfinite(number)) {
    entry->allNumbers = false;
    return;
  }
  const char* begin = value.c_str();
  while (IsWhiteSpace(*begin)) ++begin;
  entry->precision = std::max(entry->precision, DecimalPlaces(begin, end));
  char digits[kNumberTextSize];
  const size_t length = FormatFixed(number, kMaxPrecision, digits);
  entry->wholeWidth = std::max(entry->wholeWidth, length - (kMaxPrecision + 1));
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

void MergeDrawingTags(TagInventory* run, const TagInventory& drawing,
                      std::string_view drawingName) {
  if (drawing.entries.empty()) return;
  run->insertions += drawing.insertions;
  run->longestDrawingName = std::max(run->longestDrawingName, drawingName.size());
  for (const TagEntry& seen : drawing.entries) {
    bool made;
    TagEntry* entry = EntryOf(run, seen.block, seen.tag, &made);
    entry->insertions += seen.insertions;
    entry->drawings += seen.drawings;
    entry->width = std::max(entry->width, seen.width);
    entry->allNumbers = entry->allNumbers && seen.allNumbers;
    if (!entry->anyValue) entry->sample = seen.sample;
    entry->anyValue = entry->anyValue || seen.anyValue;
    entry->precision = std::max(entry->precision, seen.precision);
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
