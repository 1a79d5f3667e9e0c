// Writes the sample drawings of the examples: a pump station in an AC1009 drawing with
// handles, and an older AC1003 drawing of its tank farm, each with a title block.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "drawing_writer/drawing_writer.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The value is the block index given to an insertion, so the order must match the AddBlockRecord
// calls in AddTables: kTank is 2 because TANK is the third record.
enum Block : int16_t { kPump, kValve, kTank, kTitleBlock, kNorthArrow };
// Indexes the layer records in the same way: kPiping is 2, the third AddLayerRecord call. A new
// layer needs both lists changed at the same position.
enum Layer : int16_t { kLayer0, kEquipment, kPiping, kBorder };

void AddTables(Drawing* drawing) {
  AddBlockRecord(drawing, "PUMP");
  AddBlockRecord(drawing, "VALVE");
  AddBlockRecord(drawing, "TANK");
  AddBlockRecord(drawing, "TITLE");
  AddBlockRecord(drawing, "NORTH");
  // Its index 5 has no enumerator, and standing last it leaves the indices of the five named
  // blocks as they are.
  AddBlockRecord(drawing, "*D1");  // an anonymous dimension block
  AddLayerRecord(drawing, "0");
  AddLayerRecord(drawing, "EQUIPMENT");
  AddLayerRecord(drawing, "PIPING");
  AddLayerRecord(drawing, "BORDER");
}

/// An insertion of `block` with its attributes and the closing SEQEND; a handle counts up.
void AddPart(Drawing* drawing, int16_t block, Layer layer, double x, double y,
             const Attributes& attributes, double rotation = 0.0) {
  // One counter serves every call in the run, across drawings, and gives the low byte of a handle.
  // The pump station takes 23 of them, 0x20 to 0x36.
  static uint8_t nextHandle = 0x20;
  InsertOptions options;
  if (rotation != 0.0) options.rotation = rotation;
  // The flag for following attributes has to agree with the SEQEND below: both depend on whether
  // the list is empty.
  WriterEntity& insert = AddInsert(drawing, block, x, y, !attributes.empty(), options);
  insert.layerIndex = layer;
  if (drawing->handlesEnabled) insert.handle = Bytes{0x01, nextHandle++};
  for (const auto& [tag, value] : attributes) {
    WriterEntity& attribute = AddAttrib(drawing, tag, value, x, y, 2.5);
    attribute.layerIndex = layer;
    // Attributes take the numbers right after their insertion: the first title block gets 01 20,
    // its five attributes 01 21 to 01 25.
    if (drawing->handlesEnabled) attribute.handle = Bytes{0x01, nextHandle++};
  }
  if (!attributes.empty()) AddSeqend(drawing);
}

void AddPipe(Drawing* drawing, double x1, double y1, double x2, double y2) {
  AddLine(drawing, {x1, y1, 0.0}, {x2, y2, 0.0}).layerIndex = kPiping;
}

Drawing PumpStation() {
  Drawing drawing;
  drawing.version = 4;  // AC1009
  // Must be set before the first AddPart, which reads it to decide whether to assign handles.
  drawing.handlesEnabled = 1;
  AddTables(&drawing);
  AddPart(&drawing, kTitleBlock, kBorder, 0.0, 0.0,
          {{"TITLE", "PUMP STATION 3 - PROCESS LAYOUT"},
           {"DWGNO", "PS3-101"},
           {"REV", "C"},
           {"DRAWN", "J.HOLM"},
           {"SCALE", "50"}});
  AddPart(&drawing, kPump, kEquipment, 120.0, 80.0,
          {{"PART_NO", "P-100"}, {"DESC", "Centrifugal pump 40 kW"}, {"QTY", "2"}});
  AddPipe(&drawing, 120.0, 80.0, 180.0, 80.0);
  // The last argument is a quarter turn in radians; the other parts keep the default rotation.
  AddPart(&drawing, kValve, kPiping, 180.0, 80.0,
          {{"PART_NO", "V-210"}, {"DESC", "Gate valve DN150"}, {"QTY", "4"}}, 1.5707963267948966);
  AddPipe(&drawing, 180.0, 80.0, 240.0, 80.0);
  AddPart(&drawing, kValve, kPiping, 240.0, 80.0,
          {{"part_no", "V-215"}, {"desc", "Check valve DN150"}, {"qty", "1"}});
  // With no attributes this is a lone insertion without a SEQEND.
  AddPart(&drawing, kNorthArrow, kLayer0, 20.0, 260.0, {});
  AddPart(&drawing, kPump, kEquipment, 120.0, 140.0,
          {{"PART_NO", "P-101"}, {"DESC", "Standby pump 40 kW"}, {"QTY", "1"}});
  return drawing;
}

Drawing TankFarm() {
  Drawing drawing;
  drawing.version = 1;  // AC1003: no handles
  AddTables(&drawing);
  AddPart(&drawing, kTitleBlock, kBorder, 0.0, 0.0,
          {{"TITLE", "TANK FARM - GENERAL ARRANGEMENT"},
           {"DWGNO", "TF-001"},
           {"REV", "A"},
           {"DRAWN", "M.BERG"},
           {"SCALE", "100"}});
  AddPart(&drawing, kTank, kEquipment, 60.0, 60.0,
          {{"PART_NO", "T-1"}, {"DESC", "Storage tank 250 m3"}, {"QTY", "3"}});
  AddPipe(&drawing, 60.0, 60.0, 140.0, 60.0);
  AddPart(&drawing, kValve, kPiping, 140.0, 60.0,
          {{"PART_NO", "V-300"}, {"DESC", "Ball valve DN100"}, {"QTY", "6"}});
  return drawing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  // Both drawings are built before either is written, the pump station first, since a braced list
  // is evaluated left to right.
  const std::pair<const char*, Drawing> samples[] = {{"PUMPSTN.DWG", PumpStation()},
                                                     {"TANKFARM.DWG", TankFarm()}};
  for (const auto& [name, drawing] : samples) {
    // The first failure ends the run with status 1, and a drawing written before it stays in the
    // directory.
    if (!WriteDrawingFile(directory + "/" + name, drawing)) {
      std::fprintf(stderr, "make_samples: cannot write %s/%s\n", directory.c_str(), name);
      return 1;
    }
  }
  return 0;
}
