// The starter template: one column per tag of the inventory, sized from the values seen.
#include "extract/starter_template.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "base/ascii_case.h"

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

bool IsNumberColumn(const TagColumn& column) { return column.anyValue && column.allNumbers; }

std::string ColumnLine(const std::string& tag, const TagColumn& column) {
  if (IsNumberColumn(column)) {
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
  std::vector<std::string> blockNames;  // the entries are sorted by block: each comes once
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    longestBlock = std::max(longestBlock, entry->block.size());
    auto [found, isNew] = columns.try_emplace(entry->tag);
    if (isNew) order.push_back(entry->tag);
    TagColumn& column = found->second;
    if (blockNames.empty() || blockNames.back() != entry->block) blockNames.push_back(entry->block);
    column.width = std::max(column.width, entry->width);
    // Numbers of other decimal places under another block would not come back unchanged.
    column.allNumbers =
        column.allNumbers && entry->allNumbers &&
        (!column.anyValue || !entry->anyValue || column.precision == entry->precision);
    if (entry->anyValue) column.precision = entry->precision;
    column.anyValue = column.anyValue || entry->anyValue;
    column.wholeWidth = std::max(column.wholeWidth, entry->wholeWidth);
  }
  StarterTemplate result;
  const size_t nameWidth = std::max<size_t>(inventory.longestDrawingName, 7);
  const size_t pathWidth = std::max<size_t>(inventory.longestDrawingPath, 7);
  result.text = FieldLine("BL:DWGNAME", 'C', std::min(nameWidth, kMaxTextWidth), 0);
  result.text += FieldLine("BL:PATH", 'C', std::min(pathWidth, kMaxTextWidth), 0);
  result.text += FieldLine("BL:NAME", 'C', std::max<size_t>(longestBlock, 4), 0);
  for (const std::string& tag : order) {
    if (FitsTemplateLine(tag)) {
      result.text += ColumnLine(tag, columns[tag]);
      ++result.tagColumns;
      if (IsNumberColumn(columns[tag])) ++result.numberColumns;
    } else {
      result.leftOut.push_back(tag);
    }
  }
  result.blocks = blockNames.size();
  return result;
}

TagInventory InventoryOfBlocks(const TagInventory& inventory, const std::vector<std::string>& names,
                               Codepage codepage, std::vector<std::string>* unmatched) {
  TagInventory chosen;
  chosen.longestDrawingName = inventory.longestDrawingName;
  chosen.longestDrawingPath = inventory.longestDrawingPath;
  std::vector<bool> matched(names.size(), false);
  for (const TagEntry& entry : inventory.entries) {
    std::string block;
    AppendAsUtf8(entry.block, codepage, &block);
    bool taken = false;
    for (size_t name = 0; name < names.size(); ++name) {
      if (!EqualIgnoringCase(block, names[name])) continue;
      matched[name] = true;
      taken = true;
    }
    if (!taken) continue;
    chosen.positions.emplace(entry.block + '\0' + entry.tag, chosen.entries.size());
    chosen.entries.push_back(entry);
  }
  unmatched->clear();
  for (size_t name = 0; name < names.size(); ++name) {
    if (!matched[name]) unmatched->push_back(names[name]);
  }
  return chosen;
}
