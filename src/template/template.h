#pragma once
// The template: the ordered output fields of an extract line and the attribute columns, read
// once from the template file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_status.h"
#include "template/line_plan.h"

/// What a TemplateField writes: 0 to 15 come from the keyword of a "BL:" line, 16 from an
/// attribute line.
enum FieldKind : int16_t {
  kFieldDwgName = 0,
  kFieldLevel = 1,
  kFieldName = 2,
  kFieldX = 3,
  kFieldY = 4,
  kFieldZ = 5,
  kFieldNumber = 6,
  kFieldHandle = 7,
  kFieldLayer = 8,
  kFieldOrient = 9,
  kFieldXScale = 10,
  kFieldYScale = 11,
  kFieldZScale = 12,
  kFieldXExtrude = 13,
  kFieldYExtrude = 14,
  kFieldZExtrude = 15,
  kFieldAttribute = 16,
  kFieldPath = 17,  // the modern command line's BL:PATH: the drawing's path as found
};

inline constexpr int16_t kValueNumeric = 1;
inline constexpr int16_t kValueCharacter = 2;
inline constexpr int kAttributeValueSize = 257;  // 256 characters and the terminator

/// One output field of an extract line.
struct TemplateField {
  int16_t kind;
  int16_t precision;
  int16_t width;
};

/// One attribute column: the tag to look for and how its value is written.
struct AttributeField {
  std::string tag;  // exactly as cut from the template line
  int16_t width;
  int16_t valueType;  // kValueNumeric or kValueCharacter
  int16_t precision;
};

inline constexpr int kTemplateLineSize = 256;  // a line is read in pieces of 255 characters

/// A template as read: its output fields and attribute columns in the order of its lines (the
/// n-th field of kind 16 stands for the n-th attribute column), the plan of its lines, and the
/// CDF marks its C:DELIM and C:QUOTE lines set. Made once by the reader, then only read: a run
/// and its workers share it.
struct LineTemplate {
  std::vector<TemplateField> fields;
  std::vector<AttributeField> columns;
  LinePlan plan;
  char delimiter[2] = ",";  // written between CDF fields; may be made empty
  char quote[2] = "'";      // encloses CDF text fields; may be made empty
};

/// The dialects of the template's lines: the modern command line knows BL:PATH as well.
enum class TemplateDialect { kClassic, kModern };

/// Reads the template file at the DOS path `path` into `result`: 0 when read; else the code
/// (13: its extension is not ".TXT"; 9: it cannot be opened, `status->text` then says why as
/// "Error opening template file: ...\n"; 5 or 6: memory ran out), also in `status`.
int ReadTemplate(const char* path, LineTemplate* result, CoreStatus* status);

/// The field kind of the block field keyword `name` in `dialect`, or -1 when it names none.
int BlockKeywordKind(std::string_view name, TemplateDialect dialect);

/// Appends an output field at the end of the field list: 0, or 5 when out of memory.
int AppendTemplateField(LineTemplate* result, int16_t kind, int16_t width, int16_t precision);

/// Appends an attribute column with a copy of `tag`: 0, or 5 when the column, 6 when the copy of
/// the tag cannot be allocated.
int AppendAttributeField(LineTemplate* result, std::string_view tag, int16_t valueType,
                         int16_t width, int16_t precision);

/// Sorts one upper-cased template line (its line feed included when it has one) into its class
/// and appends its field, its column or its CDF setting to `result`: 0, or the code (5 or 6) of
/// the memory that could not be had.
int ParseTemplateLine(const char* line, LineTemplate* result,
                      TemplateDialect dialect = TemplateDialect::kClassic);
