#pragma once
// The template as the modern command line reads it: any host path, the same field language and
// the same fields, and a warning with its line number for every line that adds nothing. BL:PATH
// is a block field here too (the classic line does not know it).
#include <string>
#include <unordered_map>
#include <vector>

#include "template/template.h"

/// The template as read: its fields, columns and line plan, and what the modern line adds.
/// The csv header and the JSON keys are the field names: a block field is named as "BL:" and its
/// keyword in capitals ("BL:NAME"), an attribute column by its tag as the template writes it
/// ("Part_No"). No tag can begin with "BL:" (such a line is a block field), so a block field and
/// a tag never share a name; a field whose name an earlier field has (a tag given twice, in any
/// letter case, or a block field given twice) is not shown in csv and jsonl.
struct ModernTemplate {
  LineTemplate lines;                   // the fields, the columns, the plan, the CDF marks
  std::vector<std::string> fieldNames;  // per template field: its name, as above
  std::vector<int> fieldLines;          // per template field: its line in the template
  std::vector<bool> fieldShown;         // per template field: csv and jsonl write it
  std::unordered_map<std::string, size_t> fieldByName;  // a name upper-cased: its first field
  std::vector<int> columnLines;       // per attribute column: its line in the template
  std::vector<std::string> warnings;  // "LINE: what is wrong; line ignored", in line order
  bool delimiterOrQuoteSet = false;   // a C:DELIM or C:QUOTE line was met
};

/// Reads the template at the host path `hostPath` into `result` (made empty first).
/// `classicSettings` says whether C:DELIM and C:QUOTE lines apply (the sdf and cdf forms). False
/// when the file cannot be opened; OpenErrorText() then says why. Throws std::bad_alloc when memory
/// runs out.
bool ReadModernTemplate(const std::string& hostPath, bool classicSettings, ModernTemplate* result);

/// Sorts one template line (as written, without its line end) for the modern command line and
/// appends its field, column or setting. A warning without the line number for a line that is
/// ignored, empty when the line was taken. A blank line is ignored without a warning. Throws
/// std::bad_alloc when memory runs out.
std::string TakeModernTemplateLine(const std::string& line, int lineNumber, bool classicSettings,
                                   ModernTemplate* result);
