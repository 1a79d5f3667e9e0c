// The three written forms of the tag inventory.
#include "extract/inventory_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "extract/csv_jsonl_text.h"

namespace {

// Turns the entries of a tag inventory into an aligned table, CSV, JSON Lines or plain rows of
// cells. Each writer walks the sorted entries and gets an entry's cells from RowOf, so the writers
// differ only in how they pad, quote or escape them. The column arrays and the cells of a Row
// share one index order, so adding or moving a column means changing the arrays and RowOf
// together.
constexpr size_t kColumns = kInventoryColumns;
constexpr std::array<const char*, kColumns> kColumnNames = {
    "block", "tag", "insertions", "drawings", "width", "numeric", "sample"};
// Whether a column of the table is aligned to the right.
constexpr std::array<bool, kColumns> kRightAligned = {false, false, true, true, true, false, false};
// Whether a column holds a drawing's text (a JSON string) rather than a number or a boolean.
constexpr std::array<bool, kColumns> kIsText = {true, true, false, false, false, false, true};

using Row = std::array<std::string, kColumns>;

// The caller picks the words for the numeric flag; InventoryJsonl copies that cell unquoted, so
// there they must be valid JSON literals.
Row RowOf(const TagEntry& entry, Codepage codepage, const char* yes, const char* no) {
  Row row;
  AppendAsUtf8(entry.block, codepage, &row[0]);
  AppendAsUtf8(entry.tag, codepage, &row[1]);
  row[2] = std::to_string(entry.insertions);
  row[3] = std::to_string(entry.drawings);
  row[4] = std::to_string(entry.width);
  row[5] = TagIsNumeric(entry) ? yes : no;
  AppendAsUtf8(entry.sample, codepage, &row[6]);
  return row;
}

/// The characters of UTF-8 text: every byte that does not continue a sequence.
size_t CharacterCount(const std::string& text) {
  // Continuation bytes have the form 10xxxxxx: of the two bytes C3 A9 only C3 is counted, giving
  // one character.
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

std::string WithoutControlCharacters(std::string text) {
  for (char& c : text) {
    // Without the cast, a signed char would make bytes from 0x80 up negative, and the parts of
    // multibyte characters would be blanked too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

}  // namespace

std::string InventoryTable(const TagInventory& inventory, Codepage codepage) {
  std::vector<Row> rows;
  rows.push_back({});
  // The names go in as row 0 so that they count towards the column widths.
  std::copy(kColumnNames.begin(), kColumnNames.end(), rows[0].begin());
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    rows.push_back(RowOf(*entry, codepage, "yes", "no"));
    for (std::string& text : rows.back()) text = WithoutControlCharacters(text);
  }
  std::array<size_t, kColumns> widths{};
  for (const Row& row : rows) {
    for (size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], CharacterCount(row[i]));
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < kColumns; ++i) {
      // Cannot go below zero, as widths[i] is the largest count in the column: "42" under
      // "insertions" gets 10 - 2 = 8 blanks.
      const std::string padding(widths[i] - CharacterCount(row[i]), ' ');
      if (i > 0) line += "  ";
      line += kRightAligned[i] ? padding + row[i] : row[i] + padding;
    }
    // Drops the last column's padding, and the gap before it when the sample is empty.
    line.erase(line.find_last_not_of(' ') + 1);
    table += line + '\n';
  }
  return table;
}

std::string InventoryCsv(const TagInventory& inventory, Codepage codepage, bool escapeFormulas) {
  std::string csv(kUtf8ByteOrderMark);
  for (size_t i = 0; i < kColumns; ++i) csv += std::string(i ? "," : "") + kColumnNames[i];
  csv += kCsvLineEnd;
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    const Row row = RowOf(*entry, codepage, "true", "false");
    for (size_t i = 0; i < kColumns; ++i) {
      if (i > 0) csv += ',';
      AppendCsvTextEscapingFormulas(row[i], escapeFormulas && kIsText[i], &csv);
    }
    csv += kCsvLineEnd;
  }
  return csv;
}

// The index is not checked: `column` must be below kInventoryColumns.
const char* InventoryColumnName(size_t column) { return kColumnNames[column]; }

// Relies on the right-aligned columns being exactly the counts, so changing an alignment changes
// this answer too.
bool InventoryColumnIsCount(size_t column) { return kRightAligned[column]; }

std::vector<std::vector<std::string>> InventoryRows(const TagInventory& inventory,
                                                    Codepage codepage) {
  std::vector<std::vector<std::string>> rows;
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    const Row row = RowOf(*entry, codepage, "true", "false");
    rows.emplace_back(row.begin(), row.end());
  }
  return rows;
}

std::string InventoryJsonl(const TagInventory& inventory, Codepage codepage) {
  std::string jsonl;
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    const Row row = RowOf(*entry, codepage, "true", "false");
    jsonl += '{';
    for (size_t i = 0; i < kColumns; ++i) {
      if (i > 0) jsonl += ',';
      AppendJsonString(kColumnNames[i], &jsonl);
      jsonl += ':';
      // A tag 12 becomes "12" in quotes, while a count 12 stays bare.
      if (kIsText[i]) {
        AppendJsonString(row[i], &jsonl);
      } else {
        jsonl += row[i];
      }
    }
    jsonl += "}\n";
  }
  return jsonl;
}
