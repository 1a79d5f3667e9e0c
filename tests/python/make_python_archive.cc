// Writes the drawings of the Python module's tests:
//   make_python_archive DIR
// DIR/plant (made if missing) holds the values a spreadsheet or a number column would change
// (leading zeros, "3-4", a formula, an absent attribute, a blank and a text in an N column,
// non-ASCII text), a drawing damaged part-way and one cut short; DIR/many holds enough drawings
// that a run over them is long; DIR/pages a tag beyond ASCII.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "drawing_writer/drawing_writer.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

void AddTaggedInsert(Drawing* drawing, int16_t block, double x, const Attributes& attributes) {
  AddInsert(drawing, block, x, 2.5, true);
  for (const auto& [tag, value] : attributes) AddAttrib(drawing, tag, value);
  AddSeqend(drawing);
}

bool MakeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

Drawing PlantDrawing() {
  Drawing drawing;
  AddBlockRecord(&drawing, "PART");
  AddBlockRecord(&drawing, "TITLE");
  AddLayerRecord(&drawing, "0");
  AddTaggedInsert(&drawing, 0, 1.005, {{"PART_NO", "007"}, {"DESC", "3-4"}, {"QTY", "2"}});
  AddTaggedInsert(&drawing, 0, 2, {{"PART_NO", "=1+2"}, {"QTY", "12 pcs"}});
  AddTaggedInsert(&drawing, 0, 3,
                  {{"PART_NO", "0010"},
                   {"DESC",
                    "Gr\x94\xE1"
                    "e \xF8 5"}});
  AddTaggedInsert(&drawing, 0, 4.25, {{"PART_NO", "-12A"}, {"QTY", "  "}, {"DESC", ""}});
  AddTaggedInsert(&drawing, 1, 0, {{"DWG_NO", "0042"}, {"SCALE", "50"}});
  return drawing;
}

Drawing DamagedDrawing() {
  Drawing drawing;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  AddTaggedInsert(&drawing, 0, 7, {{"PART_NO", "P-7"}, {"QTY", "7"}});
  AddLine(&drawing, {0, 0, 0}, {1, 1, 0}).recordLength = 3;
  AddTaggedInsert(&drawing, 0, 8, {{"PART_NO", "P-8"}});
  return drawing;
}

Drawing ManyDrawing(int serial) {
  Drawing drawing;
  drawing.version = static_cast<int16_t>(serial % 5);
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  for (int insertion = 0; insertion < 200; ++insertion) {
    AddTaggedInsert(&drawing, 0, insertion,
                    {{"PART_NO", std::to_string(serial) + "-" + std::to_string(insertion)},
                     {"QTY", std::to_string(insertion)}});
  }
  return drawing;
}

bool Write(const std::string& path, const Bytes& bytes) {
  if (WriteFileBytes(path, bytes)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_python_archive DIR\n");
    return 2;
  }
  const std::string root = argv[1];
  for (const std::string& dir : {root, root + "/plant", root + "/many", root + "/pages"}) {
    if (!MakeFolder(dir)) {
      std::perror(dir.c_str());
      return 1;
    }
  }
  Bytes cut = BuildDrawing(PlantDrawing());
  cut.resize(600);
  bool ok = Write(root + "/plant/a plant.dwg", BuildDrawing(PlantDrawing())) &&
            Write(root + "/plant/b-damaged.dwg", BuildDrawing(DamagedDrawing())) &&
            Write(root + "/plant/c-cut.dwg", cut);
  // A tag and a value beyond ASCII, as a Windows drawing of Western Europe (cp1252) holds them.
  Drawing page;
  AddBlockRecord(&page, "STREET");
  AddLayerRecord(&page, "0");
  AddTaggedInsert(&page, 0, 1,
                  {{"MA\xDF",
                    "Stra\xDF"
                    "e 5"}});
  ok = ok && Write(root + "/pages/cp1252.dwg", BuildDrawing(page));
  for (int serial = 0; ok && serial < 100; ++serial) {
    char name[32];
    std::snprintf(name, sizeof name, "/many/%03d.dwg", serial);
    ok = Write(root + name, BuildDrawing(ManyDrawing(serial)));
  }
  return ok ? 0 : 1;
}
