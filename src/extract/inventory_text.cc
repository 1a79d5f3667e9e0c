// The three written forms of the tag inventory.
#include "extract/inventory_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t kColumns = 7;
constexpr std::array<const char*, kColumns> kColumnNames = {
    "block", "tag", "insertions", "drawings", "width", "numeric", "sample"};
// Whether a column of the table is aligned to the right.
constexpr std::array<bool, kColumns> kRightAligned = {false, false, true, true, true, false, false};

using Row = std::array<std::string, kColumns>;

Row RowOf(const TagEntry& entry, const char* yes, const char* no) {
  return {entry.block,
          entry.tag,
          std::to_string(entry.insertions),
          std::to_string(entry.drawings),
          std::to_string(entry.width),
          TagIsNumeric(entry) ? yes : no,
          entry.sample};
}

/// The characters of UTF-8 text: every byte that does not continue a sequence.
size_t CharacterCount(const std::string& text) {
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

std::string WithoutControlCharacters(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + '"';
}

}  // namespace

std::string InventoryTable(const TagInventory& inventory) {
  std::vector<Row> rows;
  rows.push_back({});
  std::copy(kColumnNames.begin(), kColumnNames.end(), rows[0].begin());
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    rows.push_back(RowOf(*entry, "yes", "no"));
    rows.back()[kColumns - 1] = WithoutControlCharacters(rows.back()[kColumns - 1]);
  }
  std::array<size_t, kColumns> widths{};
  for (const Row& row : rows) {
    for (size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], CharacterCount(row[i]));
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < kColumns; ++i) {
      const std::string padding(widths[i] - CharacterCount(row[i]), ' ');
      if (i > 0) line += "  ";
      line += kRightAligned[i] ? padding + row[i] : row[i] + padding;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    table += line + '\n';
  }
  return table;
}

std::string InventoryCsv(const TagInventory& inventory) {
  std::string csv;
  for (size_t i = 0; i < kColumns; ++i) csv += std::string(i ? "," : "") + kColumnNames[i];
  csv += "\r\n";
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    const Row row = RowOf(*entry, "true", "false");
    for (size_t i = 0; i < kColumns; ++i) csv += (i ? "," : "") + CsvField(row[i]);
    csv += "\r\n";
  }
  return csv;
}

std::string InventoryJsonl(const TagInventory& inventory) {
  std::string jsonl;
  for (const TagEntry* entry : SortedTagEntries(inventory)) {
    const Row row = RowOf(*entry, "true", "false");
    jsonl += "{";
    for (size_t i = 0; i < kColumns; ++i) {
      const bool quoted = i < 2 || i == kColumns - 1;
      jsonl += std::string(i ? "," : "") + "\"" + kColumnNames[i] + "\":";
      jsonl += quoted ? JsonString(row[i]) : row[i];
    }
    jsonl += "}\n";
  }
  return jsonl;
}
