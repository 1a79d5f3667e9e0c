// Field texts of the csv and jsonl extracts.
#include "extract/csv_jsonl_text.h"

#include <algorithm>
#include <cmath>

#include "extract/number_text.h"

namespace {

// Builds csv and jsonl lines piece by piece, each function appending to the caller's string
// without clearing it. Both csv entry points end in one quoting routine and differ only in the
// prefix they pass. JSON numbers share the plain number formatting once non-finite values are set
// aside. Separators and line ends are left to the caller.
constexpr int kMaxPrecision = 10;

}  // namespace

namespace {

/// Appends `text` as one csv field, `prefix` (empty or an apostrophe) before it inside the field.
void AppendCsvField(std::string_view prefix, std::string_view text, std::string* line,
                    char delimiter) {
  const char special[] = {delimiter, '"', '\r', '\n'};
  // The array has no terminator, so its size is given explicitly.
  if (text.find_first_of(std::string_view(special, sizeof special)) == text.npos) {
    line->append(prefix);
    line->append(text);
    return;
  }
  line->push_back('"');
  line->append(prefix);
  // The text a"b comes out as "a""b".
  for (char c : text) {
    if (c == '"') line->push_back('"');
    line->push_back(c);
  }
  line->push_back('"');
}

}  // namespace

void AppendCsvText(std::string_view text, std::string* line, char delimiter) {
  AppendCsvField({}, text, line, delimiter);
}

bool MayRunAsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != text.npos;
}

void AppendCsvTextEscapingFormulas(std::string_view text, bool escapeFormulas, std::string* line,
                                   char delimiter) {
  // The apostrophe goes in as a prefix so that it lands inside the quotes: =A,B becomes "'=A,B"
  // with a comma delimiter.
  AppendCsvField(escapeFormulas && MayRunAsFormula(text) ? "'" : "", text, line, delimiter);
}

void AppendJsonString(std::string_view text, std::string* line) {
  static constexpr char kHex[] = "0123456789abcdef";
  line->push_back('"');
  for (char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test below
    // 0x20.
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        line->append("\\\"");
        break;
      case '\\':
        line->append("\\\\");
        break;
      case '\n':
        line->append("\\n");
        break;
      case '\r':
        line->append("\\r");
        break;
      case '\t':
        line->append("\\t");
        break;
      default:
        if (byte < 0x20) {
          line->append("\\u00");
          line->push_back(kHex[byte >> 4]);
          line->push_back(kHex[byte & 15]);
        } else {
          line->push_back(c);
        }
    }
  }
  line->push_back('"');
}

void AppendNumberText(double value, int precision, std::string* line) {
  char digits[kNumberTextSize];
  const size_t length = FormatFixed(value, std::clamp(precision, 0, kMaxPrecision), digits);
  // The returned length bounds the copy, so no terminator is relied on.
  line->append(digits, length);
}

void AppendJsonNumber(double value, int precision, std::string* line) {
  if (!std::isfinite(value)) {
    line->append("null");
    return;
  }
  AppendNumberText(value, precision, line);
}
