// The starter template: one column per tag of the inventory, sized from the values seen.
#include "extract/starter_template.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

constexpr size_t kMaxTextWidth = 255;
constexpr size_t kMaxNumberWidth = 999;  // three digits of the field code
// A template line is read in pieces of 255 characters, its line feed included; a column line is
// the tag, a blank, the seven characters of the code and the line feed.
constexpr size_t kMaxTagLength = 255 - 9;

/// Whether the template reader takes a line beginning with `tag` and a blank as the attribute
/// column `tag`.
bool FitsTemplateLine(const std::string& tag) {
  if (tag.empty() || tag.size() > kMaxTagLength) return false;
  if (tag.find_first_of(std::string(" \r\n\x1A", 4)) != std::string::npos) return false;
  if (tag.compare(0, 3, "BL:") == 0) return false;
  return tag != "C:DELIM" && tag != "C:QUOTE";
}

/// One tag over every block it occurs under.
struct TagColumn {
  size_t width = 0;
  bool allNumbers = true;
  bool anyValue = false;
  int precision = 0;
  size_t wholeWidth = 0;
};

std::string FieldLine(const std::string& name, char type, size_t width, int precision) {
  char code[16];
  std::snprintf(code, sizeof code, " %c%03zu%03d\r\n", type, width, precision);
  return name + code;
}

std::string ColumnLine(const std::string& tag, const TagColumn& column) {
  if (column.anyValue && column.allNumbers) {
    const size_t places = column.precision > 0 ? column.precision + 1 : 0;
    const size_t width = std::clamp<size_t>(column.wholeWidth + places, 1, kMaxNumberWidth);
    return FieldLine(tag, 'N', width, column.precision);
  }
  return FieldLine(tag, 'C', std::min(std::max(column.width, tag.size()), kMaxTextWidth), 0);
}

}  // namespace

StarterTemplate MakeStarterTemplate(const TagInventory& inventory) {
  std::vector<std::string> order;
  std::map<std::string, TagColumn> columns;
  size_t longestBlock = 0;
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    longestBlock = std::max(longestBlock, entry->block.size());
    auto [found, isNew] = columns.try_emplace(entry->tag);
    if (isNew) order.push_back(entry->tag);
    TagColumn& column = found->second;
    column.width = std::max(column.width, entry->width);
    column.allNumbers = column.allNumbers && entry->allNumbers;
    column.anyValue = column.anyValue || entry->anyValue;
    column.precision = std::max(column.precision, entry->precision);
    column.wholeWidth = std::max(column.wholeWidth, entry->wholeWidth);
  }
  StarterTemplate result;
  const size_t nameWidth = std::max<size_t>(inventory.longestDrawingName, 7);
  result.text = FieldLine("BL:DWGNAME", 'C', std::min(nameWidth, kMaxTextWidth), 0);
  result.text += FieldLine("BL:NAME", 'C', std::max<size_t>(longestBlock, 4), 0);
  for (const std::string& tag : order) {
    if (FitsTemplateLine(tag)) {
      result.text += ColumnLine(tag, columns[tag]);
    } else {
      result.leftOut.push_back(tag);
    }
  }
  return result;
}
