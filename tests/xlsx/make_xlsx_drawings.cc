// Writes the drawings that the xlsx tests read:
//   make_xlsx_drawings DIR
// DIR (made if missing) gets values.dwg, whose insertions carry the texts a spreadsheet would
// take for something else (a leading zero, a range that reads as a date, a formula, a control
// character, a spreadsheet's own escape) and numbers given, blank and absent; damaged.dwg, whose
// entities break off after the first insertion (one line kept); and notadrawing.dwg, which is text.
//   make_xlsx_drawings --many DIR
// writes DIR/many.dwg instead: 20,000 insertions whose values hardly compress, for a workbook
// larger than a pipe holds.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "drawing_writer/drawing_writer.h"

namespace {

struct Part {
  const char* ref;
  const char* range;
  const char* note;
  const char* qty;  // null: no QTY attribute
};

constexpr Part kParts[] = {
    {"007", "3-4", "=1+1", "12.5"},
    {"0042", "1/2", "+5 mm", "3"},
    {"A-1", "10-12", "tab\there and _x0041_ and \x01", ""},
    {"-12A", "2024-01-05", "@SUM(A1)", nullptr},
    {"000", "3-4", "", "-0.004"},
};

Drawing ValuesDrawing() {
  Drawing drawing;
  drawing.version = 4;  // AC1009
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  double x = 0;
  for (const Part& part : kParts) {
    AddInsert(&drawing, 0, x += 10, 5, true);
    AddAttrib(&drawing, "REF", part.ref);
    AddAttrib(&drawing, "RANGE", part.range);
    AddAttrib(&drawing, "NOTE", part.note);
    if (part.qty != nullptr) AddAttrib(&drawing, "QTY", part.qty);
    AddSeqend(&drawing);
  }
  return drawing;
}

/// Two insertions with a record of no entity type between them: the walk ends there, and the
/// first insertion gives its line.
Drawing DamagedDrawing() {
  Drawing drawing;
  drawing.version = 4;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  AddInsert(&drawing, 0, 1, 2, true);
  AddAttrib(&drawing, "REF", "kept");
  AddSeqend(&drawing);
  AddEntity(&drawing, 0x05);
  AddInsert(&drawing, 0, 3, 4, true);
  AddAttrib(&drawing, "REF", "lost in the damage");
  AddSeqend(&drawing);
  return drawing;
}

Drawing ManyDrawing() {
  Drawing drawing;
  drawing.version = 4;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  uint32_t state = 12345;
  auto noise = [&state] {
    char text[32];
    state = state * 1103515245u + 12345u;
    const uint32_t first = state;
    state = state * 1103515245u + 12345u;
    std::snprintf(text, sizeof text, "%08x%08x", first, state);
    return std::string(text);
  };
  for (int insertion = 0; insertion < 20000; ++insertion) {
    AddInsert(&drawing, 0, insertion, 1, true);
    AddAttrib(&drawing, "REF", "R" + std::to_string(insertion) + "-" + noise());
    AddAttrib(&drawing, "NOTE", noise() + noise());
    AddSeqend(&drawing);
  }
  return drawing;
}

bool MakeFolder(const std::string& dir) {
  if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return true;
  std::perror(dir.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--many") {
    return MakeFolder(argv[2]) &&
                   WriteDrawingFile(std::string(argv[2]) + "/many.dwg", ManyDrawing())
               ? 0
               : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_xlsx_drawings [--many] DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!MakeFolder(dir)) return 1;
  const std::string text = "not a drawing at all\n";
  if (!WriteDrawingFile(dir + "/values.dwg", ValuesDrawing()) ||
      !WriteDrawingFile(dir + "/damaged.dwg", DamagedDrawing()) ||
      !WriteFileBytes(dir + "/notadrawing.dwg", Bytes(text.begin(), text.end()))) {
    std::fprintf(stderr, "cannot write the drawings in %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
