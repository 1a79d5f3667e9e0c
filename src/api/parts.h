#pragma once
// What the library's values hold inside, and the lock its calls take turns with.
#include <string>
#include <vector>

#include "extract/codepage.h"
#include "extract/modern_record_writer.h"
#include "extract/tag_inventory.h"
#include "tagsift/tagsift.h"
#include "template/line_plan.h"
#include "template/template.h"

namespace tagsift {

/// A template as the reading core takes it: the fields, columns and line plan that its runs
/// read, shared by every run of it, and the names of the fields.
struct Template::Parts {
  LineTemplate lines;
  std::vector<std::string> fieldNames;  // per field: its name (BL:NAME, or the tag as written)
  std::vector<bool> fieldShown;         // per field: a column (not a name an earlier one has)
  std::vector<int> columnLines;         // per attribute column: its line
  std::vector<Column> columns;
  std::vector<Status> warnings;
};

struct Formatter::Parts {
  ModernLineForm form;
  bool header = true;
  bool bom = true;
};

struct TagInventory::Parts {
  ::TagInventory tags;  // the drawings' own bytes, which a starter template's tags are matched to
  ::TagInventory text;  // the same in UTF-8, each drawing's through its own code page
  Codepage codepage = kDefaultCodepage;
  std::vector<InventoryRow> rows;
};

/// The code page `name` names, and whether it is "auto" (each drawing's own, the default for
/// drawings that record none); false when none has that name.
bool CodepageOf(const std::string& name, Codepage* codepage, bool* drawingsOwn = nullptr);

/// A status of `severity` and `code` saying `text`.
Status MakeStatus(Severity severity, StatusCode code, std::string text, int line = 0);

}  // namespace tagsift
