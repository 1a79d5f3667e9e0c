// One template line: a block field, a CDF setting or an attribute column.
#include <cstdlib>
#include <cstring>

#include "base/run_state.h"
#include "template/template.h"

namespace {

// The keywords of the block field lines; a keyword's position is its field kind.
constexpr const char* kBlockKeywords[] = {
    "DWGNAME", "LEVEL",  "NAME",   "X",      "Y",      "Z",        "NUMBER",   "HANDLE",
    "LAYER",   "ORIENT", "XSCALE", "YSCALE", "ZSCALE", "XEXTRUDE", "YEXTRUDE", "ZEXTRUDE",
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
int ParseBlockFieldLine(const char* line) {
  const char* name = line + 3;
  size_t length = 0;
  while (name[length] != '\0' && !IsWhiteSpace(name[length])) ++length;
  for (int16_t kind = 0; kind < static_cast<int16_t>(std::size(kBlockKeywords)); ++kind) {
    const char* keyword = kBlockKeywords[kind];
    if (std::strlen(keyword) == length && std::memcmp(keyword, name, length) == 0) {
      FieldCode code = ReadFieldCode(SkipWhiteSpace(name + length));
      return AppendTemplateField(kind, code.width, code.precision);
    }
  }
  return 0;
}

/// The setting that a "C:" line names, or nullptr when it is not a CDF setting line.
char* SettingOfLine(const char* line, size_t nameLength) {
  if (nameLength == 7 && std::memcmp(line, "C:DELIM", 7) == 0) return extractSettings.delimiter;
  if (nameLength == 7 && std::memcmp(line, "C:QUOTE", 7) == 0) return extractSettings.quote;
  return nullptr;
}

/// An attribute line: the tag, then the field code; "N" declares a numeric column.
int ParseAttributeLine(const char* line, size_t tagLength) {
  FieldCode code = ReadFieldCode(SkipWhiteSpace(line + tagLength));
  int16_t valueType = code.typeLetter == 'N' ? kValueNumeric : kValueCharacter;
  if (int failed = AppendTemplateField(kFieldAttribute, code.width, code.precision)) return failed;
  return AppendAttributeField(std::string_view(line, tagLength), valueType, code.width,
                              code.precision);
}

}  // namespace

int ParseTemplateLine(const char* line) {
  if (std::strncmp(line, "BL:", 3) == 0) return ParseBlockFieldLine(line);
  const size_t nameLength = NameLength(line);
  if (std::strncmp(line, "C:", 2) == 0) {
    if (char* setting = SettingOfLine(line, nameLength)) {
      // The one character after the white space; nothing left on the line empties the setting.
      setting[0] = *SkipWhiteSpace(line + nameLength);
      return 0;
    }
  }
  return ParseAttributeLine(line, nameLength);
}
