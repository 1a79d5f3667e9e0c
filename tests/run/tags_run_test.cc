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
    {"PUMP", "QTY", "3", "2", "3", "false", "2"},  // 2, 1.5 and 12: no one precision
    {"PUMP", "NOTE", "2", "1", "4", "false", "Ø 40"},
    {"VALVE", "TAG", "2", "2", "4", "false", "V-1"},
    {"VALVE", "DN", "2", "2", "3", "true", "50"},
};

/// The lines of `text`, each without its line feed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST_F(TagsRunTest, TableOfEveryBlockAndTagSkippingDamagedDrawings) {
  const ProgramResult result = Run({"--tags", "archive"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(
      "block  tag      insertions  drawings  width  numeric  sample\n"
      "PUMP   PART_NO           4         2     12  no       P-100\n"
      "PUMP   QTY               3         2      3  no       2\n"
      "PUMP   NOTE              2         1      4  no       Ø 40\n"
      "VALVE  TAG               2         2      4  no       V-1\n"
      "VALVE  DN                2         2      3  yes      50\n",
      result.standardOutput);
  const std::vector<std::string> messages = Lines(result.standardError);
  ASSERT_EQ(3u, messages.size()) << result.standardError;
  EXPECT_EQ(
      "tagsift: archive/other.dwg: a drawing of version AC1015: later version, not read; skipped",
      messages[0]);
  EXPECT_EQ("tagsift: archive/sub/damaged.dwg: damaged block table; skipped", messages[1]);
  EXPECT_EQ(0u, messages[2].find("tagsift: 4 drawings, 6 insertions, 1 damaged, 1 other version, "))
      << messages[2];
}

TEST_F(TagsRunTest, CsvAndJsonLinesReadBack) {
  ProgramResult result = Run({"--tags", "-q", "-f", "csv", "-o", "tags.csv", "archive"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.standardOutput);
  const std::string csv = ReadFileContent(File("tags.csv"));
  ASSERT_EQ("\xEF\xBB\xBF", csv.substr(0, 3));
  bool valid;
  EXPECT_EQ(kInventory, ParseCsv(csv.substr(3), &valid));
  EXPECT_TRUE(valid);

  result = Run({"--tags", "-q", "--format=jsonl", "archive"});
  EXPECT_EQ(1, result.status);
  const std::vector<std::string> lines = Lines(result.standardOutput);
  ASSERT_EQ(kInventory.size() - 1, lines.size());
  for (size_t row = 1; row < kInventory.size(); ++row) {
    const auto object = ParseJsonObject(lines[row - 1], &valid);
    ASSERT_TRUE(valid) << lines[row - 1];
    ASSERT_EQ(7u, object.size());
    for (size_t column = 0; column < 7; ++column) {
      const std::string& key = kInventory[0][column];
      const JsonValue& value = object.at(key);
      const std::string& want = kInventory[row][column];
      if (key == "numeric") {
        EXPECT_EQ(want == "true" ? JsonValue::kTrue : JsonValue::kFalse, value.kind);
      } else {
        EXPECT_EQ(column >= 2 && column <= 4 ? JsonValue::kNumber : JsonValue::kString, value.kind);
        EXPECT_EQ(want, value.text) << key;
      }
    }
  }
}

// The two commands from an unknown archive to a spreadsheet: the starter template, then the
// extract with it, one line per insertion that has attributes.
TEST_F(TagsRunTest, TheStarterTemplateExtractsALinePerInsertion) {
  ProgramResult result = Run({"--tags", "--starter-template", "T.TXT", "-q", "archive"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.standardOutput);
  const std::string starter =
      "BL:DWGNAME C007000\r\nBL:PATH C023000\r\nBL:NAME C005000\r\nPART_NO C012000\r\n"
      "QTY C003000\r\nNOTE C004000\r\nTAG C004000\r\nDN N003000\r\n";
  EXPECT_EQ(starter, ReadFileContent(File("T.TXT")));

  result = Run({"-t", "T.TXT", "-q", "-o", "out.csv", "archive"});
  EXPECT_EQ(1, result.status) << result.standardError;
  bool valid;
  const auto records = ParseCsv(ReadFileContent(File("out.csv")).substr(3), &valid);
  EXPECT_TRUE(valid);
  const std::vector<std::vector<std::string>> expected = {
      {"BL:DWGNAME", "BL:PATH", "BL:NAME", "PART_NO", "QTY", "NOTE", "TAG", "DN"},
      {"Plant A", HostSeparated("archive/Plant A.dwg"), "PUMP", "P-100", "2", "", "", ""},
      {"Plant A", HostSeparated("archive/Plant A.dwg"), "VALVE", "", "", "", "V-1", "50"},
      {"Plant A", HostSeparated("archive/Plant A.dwg"), "PUMP", "P-7, \"spare\"", "1.5", "Ø 40", "",
       ""},
      {"Plant A", HostSeparated("archive/Plant A.dwg"), "PUMP", "P-9", "", "", "", ""},
      {"b-plant", HostSeparated("archive/sub/b-plant.DWG"), "VALVE", "", "", "", "V-22", "100"},
      {"b-plant", HostSeparated("archive/sub/b-plant.DWG"), "PUMP", "P-100", "12", "", "", ""},
  };
  EXPECT_EQ(expected, records);
}

TEST_F(TagsRunTest, TheStarterTemplateReplacesAFileOnlyWhenForced) {
  ASSERT_TRUE(WriteFileContent(File("T.TXT"), "mine\r\n"));
  ProgramResult result = Run({"--tags", "--starter-template", "T.TXT", "archive"});
  EXPECT_EQ(2, result.status);
  EXPECT_EQ("tagsift: T.TXT exists; not replaced (--force replaces it)\n", result.standardError);
  EXPECT_EQ("mine\r\n", ReadFileContent(File("T.TXT")));

  result = Run({"--tags", "--starter-template", "T.TXT", "--force", "-q", "archive"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(0u, ReadFileContent(File("T.TXT")).find("BL:DWGNAME C007000\r\n"));
  result = Run({"--tags", "--starter-template", "-", "-q", "archive"});
  EXPECT_EQ(ReadFileContent(File("T.TXT")), result.standardOutput);

  // A drawing is never the output, forced or not; an archive without tags gives no template.
  result = Run({"--tags", "--starter-template", "archive/Plant A.dwg", "--force", "archive"});
  EXPECT_EQ(2, result.status);
  EXPECT_NE(std::string::npos, result.standardError.find("is the drawing archive/Plant A.dwg"))
      << result.standardError;
  ASSERT_TRUE(MakeDirectory(File("plain")));
  ASSERT_TRUE(WriteDrawingFile(File("plain/lines.dwg"), Drawing{}));
  result = Run({"--tags", "--starter-template", "NEW.TXT", "-q", "plain"});
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos, result.standardError.find("no template written to NEW.TXT"));
  EXPECT_FALSE(PathExists(File("NEW.TXT")));
}

// The real drawings: two of them hold one insertion of BLOCK2 whose ATTR2 is 4.
TEST_F(TagsRunTest, TheRealDrawingsHoldOneTag) {
  const std::string folder = TAGSIFT_SHARED_DWG;
  if (!PathExists(folder)) GTEST_SKIP() << "no real drawings at " << folder;
  const ProgramResult result = Run({"--tags", PathForTagsift(folder)});
  EXPECT_EQ(0, result.status) << result.standardError;
  EXPECT_EQ(
      "block   tag    insertions  drawings  width  numeric  sample\n"
      "BLOCK2  ATTR2           2         2      1  yes      4\n",
      result.standardOutput);
}

}  // namespace

namespace {

// Whatever the number of drawings read at once, the inventory keeps the order in which the
// drawings are found: the first appearance of each tag and the first sample are the same.
TEST_F(TagsRunTest, AnyNumberOfJobsGivesTheSameInventory) {
  ASSERT_TRUE(MakeDirectory(File("many")));
  for (int index = 0; index < 40; ++index) {
    const std::string folder = "many/f" + std::to_string(index % 5);
    if (!PathExists(File(folder))) {
      ASSERT_TRUE(MakeDirectory(File(folder)));
    }
    Drawing drawing;
    AddBlockRecord(&drawing, "B" + std::to_string(index % 3));
    AddLayerRecord(&drawing, "0");
    const std::string n = std::to_string(index);
    AddTaggedInsert(&drawing, 0, {{"T" + std::to_string(index % 7), "v" + n}, {"N", n}});
    ASSERT_TRUE(WriteDrawingFile(File(folder + "/d" + n + ".dwg"), drawing));
  }
  std::string first;
  for (const char* jobs : {"1", "3", "16"}) {
    SCOPED_TRACE(jobs);
    const ProgramResult result = Run({"--tags", "-q", "-j", jobs, "-f", "csv", "many"});
    EXPECT_EQ(0, result.status) << result.standardError;
    if (first.empty()) first = result.standardOutput;
    EXPECT_EQ(first, result.standardOutput);
  }
  bool valid;
  const auto records = ParseCsv(first, &valid);
  ASSERT_EQ(1u + 3 * 8, records.size());  // B0 has all seven T tags too: 0, 3, ..., 39
  // f0 is read first: d0, d10, d15, d20, ..., d5 in byte order; d0 holds B0 T0 v0.
  EXPECT_EQ((std::vector<std::string>{"B0", "T0", "2", "2", "3", "false", "v0"}), records[1]);
  EXPECT_EQ((std::vector<std::string>{"B0", "N", "14", "14", "2", "true", "0"}), records[2]);
}

}  // namespace
