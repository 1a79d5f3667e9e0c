// The template on the modern command line: each line is checked for what would make it add
// nothing, and a line that passes is parsed exactly as the classic line parses it.
#include "template/modern_template.h"

#include <cstring>
#include <new>
#include <string_view>

#include "base/ascii_case.h"
#include "dos/file_stream.h"
#include "template/template.h"

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";

/// True when nothing but white space follows `from`.
bool NothingAfter(const std::string& line, size_t from) {
  return from >= line.size() || line.find_first_not_of(kWhiteSpace, from) == line.npos;
}

/// Parses `upper` as the classic line does (BL:PATH known besides), with the line feed it has in
/// the file. Memory that cannot be had ends the reading as any other allocation here does.
void ParseAsClassicLine(const std::string& upper, ModernTemplate* result) {
  if (ParseTemplateLine((upper + "\n").c_str(), &result->lines, TemplateDialect::kModern) != 0) {
    throw std::bad_alloc();
  }
}

/// Appends a field named `name` from line `lineNumber`; the warning when an earlier field has
/// the name (in any letter case), so that csv and jsonl leave this one out, else "".
std::string AddFieldName(const std::string& name, int lineNumber, bool classicSettings,
                         ModernTemplate* result) {
  std::string warning;
  // The first field of the name, through the index of the names: one look, however many.
  const auto [first, shown] =
      result->fieldByName.try_emplace(UpperCased(name), result->fieldNames.size());
  if (!shown) {
    const std::string earlier = std::to_string(result->fieldLines[first->second]);
    if (name.compare(0, 3, "BL:") == 0) {
      if (!classicSettings) warning = name + " is on line " + earlier + " already; written once";
    } else if (classicSettings) {
      warning = "tag " + name + " is on line " + earlier +
                " already: an attribute fills only the first column, this one stays empty";
    } else {
      warning = "tag " + name + " is on line " + earlier + " already; written once";
    }
  }
  result->fieldNames.push_back(name);
  result->fieldLines.push_back(lineNumber);
  result->fieldShown.push_back(shown);
  return warning;
}

std::string TakeBlockFieldLine(const std::string& line, const std::string& upper, int lineNumber,
                               bool classicSettings, ModernTemplate* result) {
  const size_t nameEnd = std::min(upper.find_first_of(kWhiteSpace, 3), upper.size());
  const std::string name = upper.substr(3, nameEnd - 3);
  if (BlockKeywordKind(name, TemplateDialect::kModern) < 0) {
    return "unknown block field " + line.substr(0, nameEnd) + "; line ignored";
  }
  if (NothingAfter(upper, nameEnd)) {
    return "BL:" + name + " has no field code (as C008000); line ignored";
  }
  ParseAsClassicLine(upper, result);
  return AddFieldName("BL:" + name, lineNumber, classicSettings, result);
}

std::string TakeAttributeLine(const std::string& line, const std::string& upper, int lineNumber,
                              bool classicSettings, ModernTemplate* result) {
  if (upper[0] == ' ') return "begins with a blank, so its tag is empty; line ignored";
  const size_t tagEnd = std::min(upper.find(' '), upper.size());
  const size_t tab = upper.find('\t');
  if (tab < tagEnd) {
    return "a tab after " + line.substr(0, tab) + " where a blank belongs; line ignored";
  }
  const std::string tag = line.substr(0, tagEnd);
  if (NothingAfter(upper, tagEnd)) {
    return "tag " + tag + " has no field code (as C010000 or N005000); line ignored";
  }
  ParseAsClassicLine(upper, result);
  result->columnLines.push_back(lineNumber);
  return AddFieldName(tag, lineNumber, classicSettings, result);
}

}  // namespace

std::string TakeModernTemplateLine(const std::string& line, int lineNumber, bool classicSettings,
                                   ModernTemplate* result) {
  if (NothingAfter(line, 0)) return "";
  const std::string upper = UpperCased(line);
  if (upper.compare(0, 3, "BL:") == 0) {
    return TakeBlockFieldLine(line, upper, lineNumber, classicSettings, result);
  }
  const size_t nameEnd = upper.find(' ');
  const std::string name = upper.substr(0, nameEnd);
  if (nameEnd != upper.npos && (name == "C:DELIM" || name == "C:QUOTE")) {
    if (!classicSettings) return name + " applies to the cdf form only; line ignored";
    ParseAsClassicLine(upper, result);
    result->delimiterOrQuoteSet = true;
    return "";
  }
  return TakeAttributeLine(line, upper, lineNumber, classicSettings, result);
}

bool ReadModernTemplate(const std::string& hostPath, bool classicSettings, ModernTemplate* result) {
  *result = ModernTemplate{};
  TextInputStream stream;
  if (!OpenHostTextInput(&stream, hostPath.c_str())) return false;
  char piece[kTemplateLineSize];
  std::string line;
  int lineNumber = 0;
  bool more = true;
  while (more) {
    // A line is taken whole, however long: the pieces up to its line feed.
    line.clear();
    int length = 0;
    while ((length = ReadTextLine(&stream, piece, kTemplateLineSize)) > 0) {
      line.append(piece, static_cast<size_t>(length));
      if (line.back() == '\n') break;
    }
    more = length > 0;
    if (!more && line.empty()) break;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    ++lineNumber;
    std::string warning = TakeModernTemplateLine(line, lineNumber, classicSettings, result);
    if (!warning.empty()) result->warnings.push_back(std::to_string(lineNumber) + ": " + warning);
  }
  CloseTextInput(&stream);
  return true;
}
