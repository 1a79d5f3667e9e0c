// tagsift --tags over an archive from the drawing writer: the inventory as a table, csv and
// jsonl, the starter template and the extract it gives, and the drawings that are skipped.
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "run/whole_program_test.h"
#include "support/parse_back.h"

namespace {

/// Attributes of one insertion: tag, value, erased.
struct Attribute {
  std::string tag;
  std::string value;
  bool erased = false;
};

void AddTaggedInsert(Drawing* drawing, int16_t block, const std::vector<Attribute>& attributes,
                     bool erased = false) {
  AddInsert(drawing, block, 1.0, 2.0, true).erased = erased;
  for (const Attribute& attribute : attributes) {
    AddAttrib(drawing, attribute.tag, attribute.value).erased = attribute.erased;
  }
  AddSeqend(drawing);
}

class TagsRunTest : public WholeProgramTest {
 protected:
  /// archive/Plant A.dwg and archive/sub/b-plant.DWG hold the blocks PUMP and VALVE, which share
  /// no tag, with text, numeric and empty values, an erased insertion and an erased attribute;
  /// archive/sub/damaged.dwg is cut short, archive/other.dwg of another version.
  void WriteArchive() {
    ASSERT_TRUE(MakeDirectory(File("archive")));
    ASSERT_TRUE(MakeDirectory(File("archive/sub")));
    Drawing a;
    AddBlockRecord(&a, "PUMP");
    AddBlockRecord(&a, "VALVE");
    AddBlockRecord(&a, "*U2");
    AddLayerRecord(&a, "0");
    AddTaggedInsert(&a, 0, {{"PART_NO", "P-100"}, {"QTY", "2"}, {"NOTE", ""}});
    AddTaggedInsert(&a, 1, {{"TAG", "V-1"}, {"DN", "50"}});
    AddTaggedInsert(&a, 0, {{"PART_NO", "P-7, \"spare\""}, {"QTY", "1.5"}, {"NOTE", "\x9D 40"}});
    AddTaggedInsert(&a, 1, {{"TAG", "GONE"}}, true);
    AddTaggedInsert(&a, 0, {{"PART_NO", "P-9"}, {"QTY", "99", true}});
    ASSERT_TRUE(WriteDrawingFile(File("archive/Plant A.dwg"), a));

    Drawing b;
    b.version = 1;
    AddBlockRecord(&b, "VALVE");
    AddBlockRecord(&b, "PUMP");
    AddLayerRecord(&b, "0");
    AddTaggedInsert(&b, 0, {{"TAG", "V-22"}, {"DN", "100"}});
    AddTaggedInsert(&b, 1, {{"qty", "12"}, {"part_no", "P-100"}});
    ASSERT_TRUE(WriteDrawingFile(File("archive/sub/b-plant.DWG"), b));

    Bytes cut = BuildDrawing(b);
    cut.resize(1000);
    ASSERT_TRUE(WriteFileBytes(File("archive/sub/damaged.dwg"), cut));
    Drawing other = TaggedDrawing("OTHER", "x");
    other.versionString = "AC1015";
    ASSERT_TRUE(WriteDrawingFile(File("archive/other.dwg"), other));
    ASSERT_TRUE(WriteFileContent(File("archive/readme.txt"), "not a drawing"));
  }

  void SetUp() override {
    WholeProgramTest::SetUp();
    WriteArchive();
  }
};

const std::vector<std::vector<std::string>> kInventory = {
    {"block", "tag", "insertions", "drawings", "width", "numeric", "sample"},
    {"PUMP", "PART_NO", "4", "2", "12", "false", "P-100"},
    {"PUMP", "QTY", "3", "2", "3", "true", "2"},
    {"PUMP", "NOTE", "2", "1", "4", "false", "Ø 40"},
    {"VALVE", "TAG", "2", "2", "4", "false", "V-1"},
    {"VALVE", "DN", "2", "2", "3", "true", "50"},
};

TEST_F(TagsRunTest, TableOfEveryBlockAndTagSkippingDamagedDrawings) {
  const ProgramResult result = Run({"--tags", "archive"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(
      "block  tag      insertions  drawings  width  numeric  sample\n"
      "PUMP   PART_NO           4         2     12  no       P-100\n"
      "PUMP   QTY               3         2      3  yes      2\n"
      "PUMP   NOTE              2         1      4  no       Ø 40\n"
      "VALVE  TAG               2         2      4  no       V-1\n"
      "VALVE  DN                2         2      3  yes      50\n",
      result.standardOutput);
  EXPECT_NE(std::string::npos, result.standardError.find("archive/sub/damaged.dwg")) << result.standardError;
  EXPECT_NE(std::string::npos, result.standardError.find("archive/other.dwg")) << result.standardError;
}

}  // namespace
