#pragma once
// The tag inventory written out: an aligned table for people, CSV and JSON Lines for tools, each
// with the columns block, tag, insertions, drawings, width, numeric and sample, in the sorted
// order of the inventory. Block names, tags and samples are taken as UTF-8 text.
#include <string>

#include "extract/tag_inventory.h"

/// A header line and one line per entry, the columns two blanks apart and aligned (numbers to
/// the right), numeric as yes or no; control characters in a sample are shown as blanks.
std::string InventoryTable(const TagInventory& inventory);

/// A header row and one row per entry, as RFC 4180 says (CR LF, fields with a comma, quote or
/// line end quoted); numeric as true or false.
std::string InventoryCsv(const TagInventory& inventory);

/// One JSON object per entry and line, insertions, drawings and width as numbers, numeric as a
/// boolean.
std::string InventoryJsonl(const TagInventory& inventory);
