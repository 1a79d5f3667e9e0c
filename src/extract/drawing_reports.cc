// The wording of the reports of drawings.
#include "extract/drawing_reports.h"

#include <algorithm>
#include <cstdio>

#include "host/open_files.h"

// Words the outcome of reading a drawing, and supplies two smaller helpers for a run: converting
// inventory texts and limiting parallel jobs. The report functions build and return text without
// printing it. EntityDamageReport puts the path and the kept count around what WhereTheDamageIs
// says, and WhatTheFileIs relies on HasVersionString before it cuts out the six version
// characters.
bool HasVersionString(std::string_view bytes) {
  if (bytes.size() < 6 || bytes.substr(0, 2) != "AC") return false;
  return std::all_of(bytes.begin() + 2, bytes.begin() + 6,
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string WhatTheFileIs(const DrawingContext& context) {
  const std::string& bytes = context.leadingBytes;
  if (context.fileSize == 0) return "an empty file";
  if (!HasVersionString(bytes)) return "not a drawing (it begins with \"" + bytes + "\")";
  const std::string version = bytes.substr(0, 6);
  // Both strings are six characters long, so text order is number order: "AC1015" counts as later.
  // The point is tested first because "AC2.10" would also compare above "AC1012".
  const bool later = version.find('.') == std::string::npos && version >= "AC1012";
  return "a drawing of version " + version +
         (later ? ": later version, not read" : ", not one of AC1002 to AC1009");
}

namespace {

std::string FileOffset(int64_t position) { return "byte " + std::to_string(position); }

}  // namespace

std::string WhereTheDamageIs(const EntityDamage& damage) {
  std::string where;
  if (damage.damagedRecords > 0) {
    where = "a record at " + FileOffset(damage.firstDamagedRecord) +
            " does not hold its fields whole and is passed";
    // The first damaged record is already named by its offset, so three of them read "(2 more
    // such)".
    if (damage.damagedRecords > 1) {
      where +=
          " (" + GroupedCount(static_cast<uint64_t>(damage.damagedRecords - 1)) + " more such)";
    }
  }
  std::string end;
  const std::string at = FileOffset(damage.walkEndPosition);
  // The first two cases leave `end` empty, so only damaged records are told; with none of those
  // either, the result is an empty string.
  switch (damage.walkEnd) {
    case WalkEnd::kEndOfSection:
    case WalkEnd::kWalking:
      break;
    case WalkEnd::kEndMarker:
      end = "an end mark at " + at + " ends the entities before the end of their section";
      break;
    case WalkEnd::kEndOfFile:
      end = "the file ends at " + at + ", before the end of its entities";
      break;
    case WalkEnd::kEndingType: {
      char type[8];
      std::snprintf(type, sizeof type, "0x%02X", damage.endTypeByte);
      end = std::string("a type byte ") + type + " at " + at + " where an entity was due";
      break;
    }
    case WalkEnd::kDamagedRecord:
      end = "the record at " + at + " cannot be walked";
      break;
    case WalkEnd::kByteBudget:
      end = "a jump at " + at + " leads back into entities read already";
      break;
  }
  if (!where.empty() && !end.empty()) return where + "; " + end;
  return where.empty() ? end : where;
}

std::string EntityDamageReport(const DrawingContext& context, uint64_t lines, bool insertions) {
  std::string kept;
  if (insertions) {
    kept = lines == 0 ? "no insertion from it"
                      : Counted(lines, "insertion", "insertions") + " counted";
  } else {
    kept = lines == 0 ? "no line from it" : Counted(lines, "line", "lines") + " kept";
  }
  return context.drawingPath + ": damaged: " + WhereTheDamageIs(context.entityDamage) + "; " + kept;
}

const char* DamagedPartName(DamagedPart part) {
  switch (part) {
    case DamagedPart::kHeader:
      return "damaged drawing header";
    case DamagedPart::kBlockTable:
      return "damaged block table";
    case DamagedPart::kLayerTable:
      return "damaged layer table";
    // These have no wording of their own here and fall through to the plain "damaged".
    case DamagedPart::kNone:
    case DamagedPart::kEntities:
      break;
  }
  return "damaged";
}

void InventoryTextsAsUtf8(TagInventory* drawing, Codepage codepage) {
  for (TagEntry& entry : drawing->entries) {
    // Texts are replaced in place, so run this once per drawing: a second pass would take the
    // UTF-8 bytes for code page text.
    for (std::string* text : {&entry.block, &entry.tag, &entry.sample}) {
      std::string utf8;
      AppendAsUtf8(*text, codepage, &utf8);
      *text = std::move(utf8);
    }
  }
}

bool AnEarlierColumnHasTheTag(const std::vector<AttributeField>& columns, size_t column) {
  // Column 0 has nothing before it and gives false; tags must match exactly, case included.
  for (size_t earlier = 0; earlier < column; ++earlier) {
    if (columns[earlier].tag == columns[column].tag) return true;
  }
  return false;
}

int JobsTheFileHandlesAllow() {
  constexpr int kHandlesPerJob = 2;
  constexpr int kRunHandles = 8;
  const int free = FreeFileHandles();
  // 50 free handles give (50 - 8) / 2 = 21 jobs; 10 or fewer still give one, so the result is
  // never zero or negative.
  return free > kRunHandles + kHandlesPerJob ? (free - kRunHandles) / kHandlesPerJob : 1;
}
