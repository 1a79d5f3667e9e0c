#pragma once
// The template: the ordered output fields of an extract line and the attribute columns, read
// once from the template file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

/// The template's output fields and attribute columns, in the order of its lines; the n-th
/// field of kind 16 stands for the n-th attribute column.
extern std::vector<TemplateField> templateFields;
extern std::vector<AttributeField> attributeFields;

inline constexpr int kTemplateLineSize = 256;  // a line is read in pieces of 255 characters

/// Reads the template file: 0 when read, 9 when it cannot be opened. Ends the process itself
/// with 13 (extension other than ".TXT"), 5 or 6.
int ReadTemplate(const char* path);

/// Appends an output field at the end of the field list: 0, or 5 when out of memory.
int AppendTemplateField(int16_t kind, int16_t width, int16_t precision);

/// Makes the last output field one of `kind` (not an attribute field), its width and precision
/// kept.
void ChangeLastTemplateFieldKind(int16_t kind);

/// Appends an attribute column with a copy of `tag` and an empty value: 0, or 5 when the column,
/// 6 when the copy of the tag cannot be allocated.
int AppendAttributeField(std::string_view tag, int16_t valueType, int16_t width, int16_t precision);

/// Sorts one upper-cased template line (its line feed included when it has one) into its class
/// and appends its field, its column or its CDF setting: 0, or the code (5 or 6) of the memory
/// that could not be had.
int ParseTemplateLine(const char* line);

/// Empties the field list.
void FreeTemplateFields();

/// Empties the attribute column list.
void FreeAttributeFields();
