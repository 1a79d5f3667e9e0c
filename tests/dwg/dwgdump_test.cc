// dwgdump on drawings from the writer: the JSON lines it prints and its exit statuses.
#include <sstream>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "dwg/entity_stream.h"
#include "gtest/gtest.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// std::getline drops the newline and adds no empty string for a final one, so the size of the
// result is the number of printed lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Googletest makes a new fixture for each test, so a drawing written by one test is not found by
// another; within a test, Dump uses the same path each time.
class DwgdumpTest : public testing::Test {
 protected:
  // EXPECT_TRUE stands here because the ASSERT macros need a function that returns void. After a
  // failed write the program still runs, but the test is marked as failed.
  ProgramResult Dump(const Bytes& bytes) {
    const std::string path = JoinPath(scratch.path, "DRAWING.DWG");
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return RunProgram({DWGDUMP_BINARY, path}, scratch.path);
  }
  ScratchDirectory scratch;
};

// The walk goes through main records 0 (TEXT) and 1 (INSERT), the jump 2 into the extras area, the
// ATTRIB there, the jump back and main record 3 (SEQEND). The jump back names record 3 before
// AddSeqend adds it, so the index has to stay unresolved until the drawing is built.
Drawing DumpedDrawing() {
  Drawing drawing;
  drawing.version = 4;
  drawing.handlesEnabled = 1;
  drawing.codePage = 29;
  AddBlockRecord(&drawing, "PUMP", 0x40);
  AddLayerRecord(&drawing, "0");
  AddText(&drawing, 1, 2, 0.1, "A\"B\\C\xE9\n");
  InsertOptions options;
  options.scaleX = 2;
  options.rotation = 0.1;
  AddInsert(&drawing, 0, 5, 6, true, options).handle = Bytes{0x01, 0x2A};
  AddJump(&drawing, ToExtras(0));
  drawing.extras.push_back(MakeAttrib(4, "TAG", "VALUE"));
  // extras.back() is the ATTRIB only until the jump is added below, so its extended data has to go
  // in first.
  EedApplication(&drawing.extras.back(), 1);
  EedString(&drawing.extras.back(), "X");
  AddJump(&drawing, ToMain(3), true);
  AddSeqend(&drawing);
  return drawing;
}

TEST_F(DwgdumpTest, PrintsHeaderTablesEntitiesAndTheWalkEnd) {
  DrawingLayout layout;
  const ProgramResult result = Dump(BuildDrawing(DumpedDrawing(), &layout));
  ASSERT_EQ(0, result.status) << result.standardError;
  EXPECT_EQ("", result.standardError);
  const std::vector<std::string> lines = Lines(result.standardOutput);
  // One header, one block, one layer, four entities and the walk's end make eight; the two jumps
  // print no line. ASSERT stops the test before a missing line is indexed.
  ASSERT_EQ(8u, lines.size()) << result.standardOutput;
  for (const std::string& line : lines) {
    EXPECT_EQ('{', line.front());
    EXPECT_EQ('}', line.back());
  }
  const std::string at = std::to_string(layout.blockTableAddress);
  EXPECT_EQ(
      "{\"kind\":\"header\",\"versionString\":\"AC1009\",\"VersionIndex\":4,\"headerExtent\":205,"
      "\"headerEnd\":1727,\"fileSize\":" +
          std::to_string(layout.fileSize) +
          ",\"entitiesStart\":1727,\"entitiesEnd\":" + std::to_string(layout.entitiesEnd) +
          ",\"blocksStart\":" + std::to_string(layout.blocksStart) +
          ",\"blocksSize\":0,\"extrasStart\":" + std::to_string(layout.extrasStart) +
          ",\"extrasSize\":" + std::to_string(layout.fileSize - layout.extrasStart) +
          ",\"blockTable\":{\"recordSize\":45,\"recordCount\":1,\"tableAddress\":" + at +
          ",\"sound\":true},\"layerTable\":{\"recordSize\":41,\"recordCount\":1,"
          "\"tableAddress\":" +
          std::to_string(layout.layerTableAddress) +
          ",\"sound\":true},\"handlesEnabled\":1,\"codePage\":29,"
          "\"codePageName\":\"ANSI_1251\"}",
      lines[0]);
  EXPECT_EQ("{\"kind\":\"block\",\"index\":0,\"position\":" + at +
                ",\"name\":\"PUMP\",\"flags\":64,\"flagBit7\":false,\"flagBit0\":false}",
            lines[1]);
  EXPECT_NE(std::string::npos, lines[2].find("\"kind\":\"layer\",\"index\":0"));
  EXPECT_NE(std::string::npos, lines[3].find("\"offset\":1727,\"stream\":\"main\",\"type\":7,"
                                             "\"typeName\":\"TEXT\",\"erased\":false"));
  EXPECT_NE(std::string::npos, lines[3].find("\"text\":\"A\\\"B\\\\C\\u00E9\\u000A\""));
  EXPECT_NE(std::string::npos, lines[3].find("\"height\":0.10000000000000001"));
  EXPECT_NE(std::string::npos, lines[4].find("\"handleLength\":2,\"handle\":\"000000000000012A\""));
  EXPECT_NE(std::string::npos, lines[4].find("\"scale\":[2,1,1],\"rotation\":0.10000000000000001"));
  EXPECT_NE(std::string::npos, lines[4].find("\"attribsFollow\":true"));
  // jumpsBefore counts the jumps just before this entity, not those since the start: the SEQEND
  // below shows 1 again although the walk has made 2 by then.
  EXPECT_NE(std::string::npos, lines[5].find("\"stream\":\"extras\",\"jumpsBefore\":1"));
  EXPECT_NE(std::string::npos, lines[5].find("\"attribTag\":\"TAG\""));
  EXPECT_NE(std::string::npos, lines[5].find("\"block\":\"PUMP\",\"extendedData\""));
  EXPECT_NE(std::string::npos,
            lines[5].find("\"extendedData\":[{\"groupCode\":1001,\"eedApplication\":1},"
                          "{\"groupCode\":1000,\"eedString\":\"X\"}]"));
  EXPECT_NE(std::string::npos, lines[6].find("\"stream\":\"main\",\"jumpsBefore\":1,\"type\":17"));
  // bytesWalked is the main section from 1727 plus the whole extras area, so the bytes of the jump
  // records count as well.
  EXPECT_EQ("{\"kind\":\"walk_end\",\"reason\":\"end_of_section\",\"position\":" +
                std::to_string(layout.entitiesEnd) +
                ",\"stream\":\"main\",\"entities\":4,\"damagedEntities\":0,\"jumps\":2,"
                "\"bytesWalked\":" +
                std::to_string(layout.entitiesEnd - 1727 + layout.fileSize - layout.extrasStart) +
                "}",
            lines[7]);
}

// An attribute names its insertion's block as an extract line would: only within the sequence of
// an insertion that is read for its attributes, empty for a block the extract leaves unnamed.
TEST_F(DwgdumpTest, AttributesOfAnInsertionNameItsBlock) {
  Drawing drawing;
  AddBlockRecord(&drawing, "*U1");
  AddBlockRecord(&drawing, "VALVE");
  AddLayerRecord(&drawing, "0");
  AddInsert(&drawing, 1, 0, 0, true);
  // An entity that is not an attribute does not close the sequence: A, behind it, is still given
  // VALVE.
  AddLine(&drawing, {0, 0, 0}, {1, 1, 0});
  AddAttrib(&drawing, "A", "1");
  AddSeqend(&drawing);
  AddAttrib(&drawing, "STRAY", "2");  // behind the SEQEND
  AddInsert(&drawing, 0, 0, 0, true);
  AddAttrib(&drawing, "B", "3");
  AddSeqend(&drawing);
  AddInsert(&drawing, 1, 0, 0, true).erased = true;
  AddAttrib(&drawing, "C", "4");
  AddSeqend(&drawing);
  AddInsert(&drawing, 7, 0, 0, true);  // beyond the table
  AddAttrib(&drawing, "D", "5");
  const ProgramResult result = Dump(BuildDrawing(drawing));
  ASSERT_EQ(0, result.status) << result.standardError;
  std::vector<std::string> blocks;
  for (const std::string& line : Lines(result.standardOutput)) {
    if (line.find("\"typeName\":\"ATTRIB\"") == std::string::npos) continue;
    const size_t at = line.find(",\"block\":");
    // Without a block key, at is npos and at + 1 wraps to 0; the search then starts at 0 and its
    // result is not used.
    const size_t end = line.find_first_of(",}", at + 1);
    // The 9 is the length of ,"block": and the quotes around the name are kept, which sets an
    // empty name ("") apart from a missing key (-).
    blocks.push_back(at == std::string::npos ? "-" : line.substr(at + 9, end - at - 9));
  }
  // In the order A, STRAY, B, C, D: VALVE for index 1, no key behind a SEQEND, empty for *U1, no
  // key as the insertion is erased, empty for index 7 in a table of two.
  EXPECT_EQ((std::vector<std::string>{"\"VALVE\"", "-", "\"\"", "-", "\"\""}), blocks);
}

TEST_F(DwgdumpTest, ExitStatusesAndMessagesOfUnreadableDrawings) {
  const ProgramResult missing =
      RunProgram({DWGDUMP_BINARY, JoinPath(scratch.path, "NONE.DWG")}, scratch.path);
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.standardError.find("cannot open"));
  EXPECT_EQ("", missing.standardOutput);

  Drawing unknown = DumpedDrawing();
  unknown.versionString = "AC2000";
  const ProgramResult wrongVersion = Dump(BuildDrawing(unknown));
  EXPECT_EQ(2, wrongVersion.status);
  EXPECT_NE(std::string::npos, wrongVersion.standardError.find("not a drawing of a known version"));

  Bytes cut = BuildDrawing(DumpedDrawing());
  // The entities start at 1727, so a file of 1000 bytes ends inside the header.
  cut.resize(1000);
  const ProgramResult damaged = Dump(cut);
  EXPECT_EQ(3, damaged.status);
  EXPECT_NE(std::string::npos, damaged.standardError.find("damaged drawing header"));
  EXPECT_EQ("", damaged.standardOutput);

  Drawing badTable = DumpedDrawing();
  // A damaged table, unlike a damaged header, does not stop the dump: the layer table is reported
  // and the walk still runs to end_of_section, but the status is 4.
  badTable.layers.recordSize = 2000;
  const ProgramResult table = Dump(BuildDrawing(badTable));
  EXPECT_EQ(4, table.status);
  EXPECT_NE(std::string::npos,
            table.standardOutput.find("{\"kind\":\"damaged_table\",\"table\":\"layer\""));
  EXPECT_NE(std::string::npos, table.standardOutput.find("\"reason\":\"end_of_section\""));
}

}  // namespace
