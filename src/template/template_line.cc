// One template line: a block field, a CDF setting or an attribute column.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "template/template.h"

namespace {

// The keywords of the block field lines, with the kind each gives; the last only in the modern
// dialect.
struct BlockKeyword {
  std::string_view name;
  int16_t kind;
};

constexpr BlockKeyword kBlockKeywords[] = {
    {"DWGNAME", kFieldDwgName},
    {"LEVEL", kFieldLevel},
    {"NAME", kFieldName},
    {"X", kFieldX},
    {"Y", kFieldY},
    {"Z", kFieldZ},
    {"NUMBER", kFieldNumber},
    {"HANDLE", kFieldHandle},
    {"LAYER", kFieldLayer},
    {"ORIENT", kFieldOrient},
    {"XSCALE", kFieldXScale},
    {"YSCALE", kFieldYScale},
    {"ZSCALE", kFieldZScale},
    {"XEXTRUDE", kFieldXExtrude},
    {"YEXTRUDE", kFieldYExtrude},
    {"ZEXTRUDE", kFieldZExtrude},
    {"PATH", kFieldPath},
};

/// A field code: the type letter ('\0' when the line has none), the width and the precision.
struct FieldCode {
  char typeLetter;
  int16_t width;
  int16_t precision;
};

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The length of a name or tag: up to the first blank, or the whole rest of the line (its line
/// feed included).
size_t NameLength(const char* name) { return std::strcspn(name, " "); }

const char* SkipWhiteSpace(const char* text) {
  while (IsWhiteSpace(*text)) ++text;
  return text;
}

/// A decimal string-to-long conversion of `text`, cut to its low 16 bits.
int16_t ConvertCodeNumber(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(value)));
}

/// Reads the field code at `code`: the type letter, the width from the three characters after
/// it, the precision from the characters after those, up to the first non-digit.
FieldCode ReadFieldCode(const char* code) {
  FieldCode result{code[0], 0, 0};
  if (code[0] == '\0') return result;
  const size_t widthLength = strnlen(code + 1, 3);
  char widthText[4] = {};
  std::memcpy(widthText, code + 1, widthLength);
  result.width = ConvertCodeNumber(widthText);
  if (widthLength == 3) result.precision = ConvertCodeNumber(code + 4);
  return result;
}

/// A block field line. Its keyword ends at the first white-space character, so a keyword
/// followed by a tab or by the line end is still taken; a name that is no keyword adds nothing.
int ParseBlockFieldLine(const char* line, LineTemplate* result, TemplateDialect dialect) {
  const char* name = line + 3;
  size_t length = 0;
  while (name[length] != '\0' && !IsWhiteSpace(name[length])) ++length;
  const int kind = BlockKeywordKind(std::string_view(name, length), dialect);
  if (kind < 0) return 0;
  FieldCode code = ReadFieldCode(SkipWhiteSpace(name + length));
  return AppendTemplateField(result, static_cast<int16_t>(kind), code.width, code.precision);
}

/// The setting that a "C:" line names, or nullptr when it is not a CDF setting line.
char* SettingOfLine(const char* line, size_t nameLength, LineTemplate* result) {
  if (nameLength == 7 && std::memcmp(line, "C:DELIM", 7) == 0) return result->delimiter;
  if (nameLength == 7 && std::memcmp(line, "C:QUOTE", 7) == 0) return result->quote;
  return nullptr;
}

/// An attribute line: the tag, then the field code; "N" declares a numeric column.
int ParseAttributeLine(const char* line, size_t tagLength, LineTemplate* result) {
  FieldCode code = ReadFieldCode(SkipWhiteSpace(line + tagLength));
  int16_t valueType = code.typeLetter == 'N' ? kValueNumeric : kValueCharacter;
  if (int failed = AppendTemplateField(result, kFieldAttribute, code.width, code.precision)) {
    return failed;
  }
  return AppendAttributeField(result, std::string_view(line, tagLength), valueType, code.width,
                              code.precision);
}

}  // namespace

int BlockKeywordKind(std::string_view name, TemplateDialect dialect) {
  for (const BlockKeyword& keyword : kBlockKeywords) {
    if (keyword.name != name) continue;
    if (keyword.kind == kFieldPath && dialect != TemplateDialect::kModern) return -1;
    return keyword.kind;
  }
  return -1;
}

int ParseTemplateLine(const char* line, LineTemplate* result, TemplateDialect dialect) {
  if (std::strncmp(line, "BL:", 3) == 0) return ParseBlockFieldLine(line, result, dialect);
  const size_t nameLength = NameLength(line);
  if (std::strncmp(line, "C:", 2) == 0) {
    if (char* setting = SettingOfLine(line, nameLength, result)) {
      // The one character after the white space; nothing left on the line empties the setting.
      setting[0] = *SkipWhiteSpace(line + nameLength);
      return 0;
    }
  }
  return ParseAttributeLine(line, nameLength, result);
}
