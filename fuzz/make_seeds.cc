// Writes the seed inputs of the three fuzz targets into OUTDIR/drawing, OUTDIR/template and
// OUTDIR/drawing_arg: drawings of every version with every entity type, handles, extended data
// and jumps (chains of 20 jumps closed in loops among them), made by the drawing writer; templates;
// drawing arguments for the scratch tree.
//   make_fuzz_seeds OUTDIR
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"

namespace {

std::string outDir;
int written = 0;

// Writes one seed into a target folder that main has made. The first failure ends the program with
// code 1, so the count holds finished files only.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string path = outDir + "/" + target + "/" + name;
  if (!WriteFileBytes(path, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  ++written;
}

void WriteText(const std::string& target, const std::string& name, const std::string& text) {
  Write(target, name, Bytes(text.begin(), text.end()));
}

/// A body of `count` doubles 1.0, 2.0, ...: whatever fields a decoder takes, it finds numbers.
void PutNumbers(WriterEntity* entity, int count) {
  // The values differ from field to field, so a decoder that takes them in the wrong order gives
  // visibly different numbers.
  for (int i = 1; i <= count; ++i) PutDouble(entity, i);
}

/// Every extended data item, each code once.
void PutEveryItem(WriterEntity* entity) {
  // The opening and closing control items enclose the layer, binary, handle, point, real and
  // integer items; the name and application items stand before them.
  EedString(entity, "APPNAME");
  EedApplication(entity, 3);
  EedControl(entity, true);
  EedLayer(entity, 1);
  EedBinary(entity, Bytes(20, 0xAB));
  EedHandle(entity, Bytes(8, 0x12));
  for (uint8_t code : {10, 11, 12, 13}) EedPoint(entity, code, 1.0, 2.0, 3.0);
  for (uint8_t code : {40, 41, 42}) EedReal(entity, code, 0.5);
  EedInt16(entity, 70);
  EedInt32(entity, 71000);
  EedControl(entity, false);
  EedRaw(entity, {6});  // a code without a value
}

const TextOptions kEveryTextOption = {
    0.5, 0.8, 0.1, 1, 2, 3, std::make_pair(4.0, 5.0), Point3d{0, 0, 1}, 2};

/// A drawing with an entity of every type, each with its option bits set and its fields there.
Drawing EveryEntityType(int16_t version) {
  Drawing drawing;
  drawing.version = version;
  // Handles start at version 3. The entities below follow the same limit, and the extra word is
  // set for version 4 alone.
  drawing.handlesEnabled = version >= 3 ? 1 : 0;
  // The insertions below name their block by number, 0 and 1, so the order of these records
  // matters.
  AddBlockRecord(&drawing, "PART");
  AddBlockRecord(&drawing, "*U1");
  AddBlockRecord(&drawing, "XREF", 0x80);
  AddLayerRecord(&drawing, "0");
  AddLayerRecord(&drawing, "WALLS");
  // Type 23 is not in this list because its body mixes a word, a byte and a string with the
  // doubles; it is built by hand at the end. Texts, insertions and attributes come from their own
  // helpers.
  for (uint8_t type : {1, 2, 3, 4, 8, 9, 11, 12, 13, 19, 20, 21, 22, 24}) {
    WriterEntity& entity = AddEntity(&drawing, type);
    // With all 16 option bits set, the body needs bytes for whatever optional fields they
    // announce; the 40 doubles supply them.
    entity.optionFlags = 0xFFFF;
    entity.color = 0;
    entity.linetypeIndex = 2;
    entity.elevation = 1.5;
    entity.thickness = 0.25;
    if (version >= 3) entity.handle = Bytes{0x01, 0x2A};
    if (version == 4) entity.extraWord = 7;
    PutNumbers(&entity, 40);
  }
  AddText(&drawing, 1, 2, 3, "A TEXT", kEveryTextOption);
  AddAttdef(&drawing, 1, 2, 3, "DEFAULT", "PROMPT", "TAG", 0x0F, kEveryTextOption);
  InsertOptions insert = {2.0, 3.0, 0.5, 4.0, int16_t{2}, int16_t{3}, 1.0, 1.0, Point3d{0, 0, 1}};
  // The handle and extended data are set through this reference before the next entity is added,
  // since adding one could move the entities if their container grows.
  WriterEntity& withAttributes = AddInsert(&drawing, 0, 10, 20, true, insert);
  // The same bytes as the handle 01 2A above with a zero byte in front, so a longer spelling of a
  // handle is covered too.
  if (version >= 3) withAttributes.handle = Bytes{0x00, 0x01, 0x2A};
  PutEveryItem(&withAttributes);
  AddAttrib(&drawing, "TAG", "VALUE 1", 1, 2, 3, kEveryTextOption);
  // The tag is in small letters while the drawing target's template has VALUE as a numeric column,
  // so both letter case and number conversion are exercised.
  AddAttrib(&drawing, "value", "12.75");
  // An erased attribute inside a live insertion; the next insertion is the reverse, erased itself
  // with a live attribute after it.
  AddAttrib(&drawing, "ATTR2", "4").erased = true;
  AddSeqend(&drawing);
  AddInsert(&drawing, 1, 5, 5, true).erased = true;
  AddAttrib(&drawing, "TAG", "ERASED INSERT");
  AddSeqend(&drawing);
  WriterEntity& dimension = AddEntity(&drawing, 23);
  dimension.optionFlags = 0xFFFF;
  PutInt16(&dimension, 0);
  PutNumbers(&dimension, 8);
  PutByte(&dimension, 1);
  PutString(&dimension, "<>");
  PutNumbers(&dimension, 40);
  return drawing;
}

/// Insertions reached through jumps into the extras area and back.
Drawing WithJumps(int16_t version) {
  Drawing drawing;
  drawing.version = version;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  AddLine(&drawing, {0, 0, 0}, {1, 1, 0});
  AddJump(&drawing, ToExtras(0));
  AddInsert(&drawing, 0, 1, 2, true);
  AddAttrib(&drawing, "TAG", "AFTER THE JUMPS");
  AddSeqend(&drawing);
  // Records put straight into the extras are made with the version passed in, as no drawing is
  // handed to these helpers.
  drawing.extras.push_back(MakeInsert(version, 0, 3, 4, true));
  drawing.extras.push_back(MakeAttrib(version, "TAG", "IN THE EXTRAS"));
  drawing.extras.push_back(MakeSeqend());
  // The target 2 counts the main records from 0. Adding a record before the insertion shifts it,
  // and a target of 1 would land on the jump again and close a loop.
  AddJump(&drawing, ToMain(2), true);
  return drawing;
}

Drawing Tagged(int16_t version, const std::string& value) {
  Drawing drawing = TaggedDrawing("TAG", value);
  drawing.version = version;
  return drawing;
}

// Three drawings for each of five versions, three loops and two header lengths make 20 files.
void DrawingSeeds() {
  for (int16_t version = 0; version <= 4; ++version) {
    const std::string v = VersionString(version);
    Write("drawing", v + "_every_type.dwg", BuildDrawing(EveryEntityType(version)));
    Write("drawing", v + "_jumps.dwg", BuildDrawing(WithJumps(version)));
    Write("drawing", v + "_tagged.dwg", BuildDrawing(Tagged(version, "PLAN")));
  }
  // The index is cast to ChainLoop, so these names must stay in the order of its enumerators or
  // the files would be named after the wrong loop.
  const char* const loops[] = {"jump_back", "walk_into_chain", "walk_into_insertion"};
  for (int loop = 0; loop < 3; ++loop) {
    Write("drawing", std::string("AC1009_chain20_") + loops[loop] + ".dwg",
          BuildDrawing(JumpChainDrawing(20, static_cast<ChainLoop>(loop), "TAG", "LOOPED")));
  }
  Drawing ac1002Long = Tagged(0, "LONG HEADER");
  // This drawing and the next set the header extent themselves, 105 for version 0 and 80 for
  // version 4, so the extent is tried apart from the version.
  ac1002Long.headerExtent = 105;
  Write("drawing", "AC1002_extent105.dwg", BuildDrawing(ac1002Long));
  Drawing ac1009Short = Tagged(4, "SHORT HEADER");
  ac1009Short.headerExtent = 80;
  Write("drawing", "AC1009_extent80.dwg", BuildDrawing(ac1009Short));
}

void TemplateSeeds() {
  // In a code such as N012004 the letter is the type, 012 the width and 004 the decimals.
  WriteText("template", "every_field.txt",
            "BL:DWGNAME C008000\r\nBL:LEVEL N002000\r\nBL:NAME C032000\r\nBL:X N012004\r\n"
            "BL:Y N012004\r\nBL:Z N012004\r\nBL:NUMBER N004000\r\nBL:HANDLE C016000\r\n"
            "BL:LAYER C032000\r\nBL:ORIENT N008003\r\nBL:XSCALE N008003\r\n"
            "BL:YSCALE N008003\r\nBL:ZSCALE N008003\r\nBL:XEXTRUDE N008003\r\n"
            "BL:YEXTRUDE N008003\r\nBL:ZEXTRUDE N008003\r\nTAG C020000\r\nVALUE N012004\r\n");
  WriteText("template", "cdf_settings.txt",
            "C:DELIM ;\r\nC:QUOTE \"\r\nBL:NAME C010000\r\nTAG C010000\r\nPRICE N010002\r\n");
  // Bare line feeds, a small type letter, a sign, too many or missing digits, a tab, settings
  // without a value and an unknown field. The space after \x1a also ends the escape; a letter a
  // placed there would be read as another hex digit.
  WriteText("template", "odd_codes.txt",
            "tag c-05000\nBL:X N9999999999\nBL:Y\tN0100\nNUM N\nC:DELIM\nC:QUOTE\n"
            "TAG C010000 trailing words\nBL:UNKNOWN C010000\n\x1a after the end\n");
  // A tag of 600 letters puts the code far along the line, to try the reader's handling of length.
  WriteText("template", "long_line.txt", std::string(600, 'A') + " C999010\r\n");
}

// Each file holds the bare argument, with single backslashes and no line end or NUL. The names
// count up from argument0 by position, so an entry put in the middle renames those after it.
void ArgumentSeeds() {
  const char* const arguments[] = {"PLAN",
                                   "plan;work;none;plan",
                                   "WORK\\**\\*.DWG",
                                   "**\\*.BAK",
                                   "*.BAK",
                                   "DIR.DWG",
                                   "C:",
                                   "A:\\*.DWG",
                                   "NONE.TXT",
                                   "WORK\\LONGNA~1.DWG",
                                   "MIXEDC~1\\*",
                                   "work/sub b",
                                   "WORK\\PIPE.DWG",
                                   "WORK\\SUB\\UP\\*.*",
                                   ".",
                                   "WORK\\SUB\\UP\\**\\A"};
  int index = 0;
  for (const char* argument : arguments) {
    WriteText("drawing_arg", "argument" + std::to_string(index++), argument);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUTDIR\n");
    return 2;
  }
  outDir = argv[1];
  // The results of mkdir are not looked at: a folder left from an earlier run is no obstacle, and
  // one that could not be made shows when Write fails. Only the last level is made, so the parent
  // of OUTDIR must exist.
  mkdir(outDir.c_str(), 0755);
  for (const char* target : {"drawing", "template", "drawing_arg"})
    mkdir((outDir + "/" + target).c_str(), 0755);
  DrawingSeeds();
  TemplateSeeds();
  ArgumentSeeds();
  // A full run reports 40: 20 drawings, 4 templates and 16 arguments.
  std::printf("%d seed files in %s\n", written, outDir.c_str());
  return 0;
}
