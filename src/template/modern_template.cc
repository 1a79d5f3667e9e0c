// The template on the modern command line: each line is checked for what would make it add
// nothing, and a line that passes is parsed exactly as the classic line parses it.
#include "template/modern_template.h"

#include <cstring>
#include <new>
#include <string_view>

#include "base/ascii_case.h"
#include "dos/file_stream.h"
#include "template/line_plan.h"
#include "template/template.h"

namespace {

// The keywords of the block fields, with the kind each gives.
struct BlockKeyword {
  const char* name;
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

constexpr const char* kWhiteSpace = " \t\n\v\f\r";

const BlockKeyword* FindKeyword(std::string_view name) {
  for (const BlockKeyword& keyword : kBlockKeywords) {
    if (name == keyword.name) return &keyword;
  }
  return nullptr;
}

/// True when nothing but white space follows `from`.
bool NothingAfter(const std::string& line, size_t from) {
  return from >= line.size() || line.find_first_not_of(kWhiteSpace, from) == line.npos;
}

/// Parses `upper` as the classic line does, with the line feed it has in the file. Memory that
/// cannot be had ends the reading as any other allocation here does.
void ParseAsClassicLine(const std::string& upper) {
  if (ParseTemplateLine((upper + "\n").c_str()) != 0) throw std::bad_alloc();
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
  const BlockKeyword* keyword = FindKeyword(name);
  if (keyword == nullptr) {
    return "unknown block field " + line.substr(0, nameEnd) + "; line ignored";
  }
  if (NothingAfter(upper, nameEnd)) {
    return "BL:" + name + " has no field code (as C008000); line ignored";
  }
  if (keyword->kind == kFieldPath) {
    // Its field code is read as any block field's is; only the kind differs.
    ParseAsClassicLine("BL:X" + upper.substr(nameEnd));
    ChangeLastTemplateFieldKind(kFieldPath);
  } else {
    ParseAsClassicLine(upper);
  }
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
  ParseAsClassicLine(upper);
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
    ParseAsClassicLine(upper);
    result->delimiterOrQuoteSet = true;
    return "";
  }
  return TakeAttributeLine(line, upper, lineNumber, classicSettings, result);
}

bool ReadModernTemplate(const std::string& hostPath, bool classicSettings, ModernTemplate* result) {
  *result = ModernTemplate{};
  FreeTemplateFields();
  FreeAttributeFields();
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
