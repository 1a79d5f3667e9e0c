#pragma once
// The tag inventory written out: an aligned table for people, CSV and JSON Lines for tools, each
// with the columns block, tag, insertions, drawings, width, numeric and sample, in the sorted
// order of the inventory. Block names, tags and samples become UTF-8 through the code page.
#include <cstddef>
#include <string>
#include <vector>

#include "extract/codepage.h"
#include "extract/tag_inventory.h"

/// A header line and one line per entry, the columns two blanks apart and aligned (numbers to
/// the right), numeric as yes or no; control characters in a sample are shown as blanks.
std::string InventoryTable(const TagInventory& inventory, Codepage codepage);

/// A header row and one row per entry, as the csv extract writes its rows (CR LF, fields with a
/// comma, quote or line end quoted, the UTF-8 byte order mark first); numeric as true or false.
std::string InventoryCsv(const TagInventory& inventory, Codepage codepage,
                         bool escapeFormulas = false);

/// The columns of the inventory's rows, and whether each holds a count (a number).
inline constexpr size_t kInventoryColumns = 7;
const char* InventoryColumnName(size_t column);
bool InventoryColumnIsCount(size_t column);

/// One row per entry, one text per column as the csv writes it (numeric as true or false).
std::vector<std::vector<std::string>> InventoryRows(const TagInventory& inventory,
                                                    Codepage codepage);

/// One JSON object per entry and line, insertions, drawings and width as numbers, numeric as a
/// boolean.
std::string InventoryJsonl(const TagInventory& inventory, Codepage codepage);
