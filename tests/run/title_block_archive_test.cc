// A CAD manager's archive of title blocks and parts lists through the modern command line and
// the inventory, one case a row: tags that are block keywords too (NAME, LAYER, X), drawing
// numbers with leading zeros, attributes an insertion does not carry, a .BAK beside each
// drawing, a drawing damaged part-way, a drawing named twice, an empty and a text file named
// .dwg, and a drawing of a later version. The csv is read back by a CSV reader, the jsonl by a
// JSON reader; the statuses, the reports and the starter template's lines are compared whole.
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "run/whole_program_test.h"
#include "support/parse_back.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;
using Rows = std::vector<std::vector<std::string>>;

// Block indices for AddInsert: they follow the order in which TitleDrawing adds the block records,
// so the two must change together.
constexpr int16_t kTitle = 0;
constexpr int16_t kPart = 1;

/// A drawing with the blocks TITLE and PART and the layers 0 and TITLES: a TITLE insertion on
/// TITLES with `title`, then one PART insertion per entry of `parts`.
Drawing TitleDrawing(const Attributes& title, const std::vector<Attributes>& parts) {
  Drawing drawing;
  AddBlockRecord(&drawing, "TITLE");
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  AddLayerRecord(&drawing, "TITLES");
  // Layer index 1 is TITLES, the second layer added. The PART insertions below set no layer and
  // are expected on layer 0.
  AddInsert(&drawing, kTitle, 400, 10, true).layerIndex = 1;
  for (const auto& [tag, value] : title) AddAttrib(&drawing, tag, value);
  // With no parts this SEQEND is the drawing's last entity, which SetUp relies on when it takes it
  // off to add attributes to the title.
  AddSeqend(&drawing);
  double y = 100;
  for (const Attributes& part : parts) {
    AddInsert(&drawing, kPart, 50, y, true);
    for (const auto& [tag, value] : part) AddAttrib(&drawing, tag, value);
    AddSeqend(&drawing);
    y += 10;
  }
  return drawing;
}

/// The template of the extract cases: each of NAME, LAYER and X as a block field and as a tag.
const char kTitleTemplate[] =
    "BL:NAME C008000\r\nNAME C020000\r\nBL:LAYER C008000\r\nLAYER C008000\r\n"
    "BL:X N008002\r\nX C008000\r\nDWG_NO C003000\r\nREV C004000\r\nPART_NO C005000\r\n"
    "QTY N004000\r\n";

// Same fields in the same order as kTitleTemplate. The checks below pick csv columns by position,
// so rows[n][1] is the tag NAME and not the block's name.
const std::vector<std::string> kTitleHeader = {"BL:NAME", "NAME",   "BL:LAYER", "LAYER",   "BL:X",
                                               "X",       "DWG_NO", "REV",      "PART_NO", "QTY"};

class TitleBlockArchiveTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    // Parents come before their subfolders, as each is made by a call of its own.
    for (const char* folder : {"archive", "archive/plans", "archive/damaged", "archive/junk"}) {
      ASSERT_TRUE(MakeDirectory(File(folder)));
    }
    // LAYER and X hold values unlike the insertion's own layer (TITLES) and x (400), so a mix-up
    // of tag and block field shows. SCALE is not in the extract template; it appears only in the
    // starter templates.
    const Attributes pumpHouse = {{"NAME", "PUMP HOUSE 3"}, {"LAYER", "E-2"}, {"X", "north"},
                                  {"DWG_NO", "007"},        {"REV", "0010"},  {"SCALE", "50"}};
    // Three insertions, the second part without a QTY. With the three of A-002 that makes the six
    // lines which the cases over archive/plans count on.
    Write("archive/plans/A-001.dwg",
          TitleDrawing(pumpHouse, {{{"PART_NO", "P-1"}, {"QTY", "2"}}, {{"PART_NO", "P-2"}}}));
    // Each .BAK holds a single title with a name of its own, so that a row shows which of the two
    // files it came from.
    Write("archive/plans/A-001.BAK", TitleDrawing({{"NAME", "PUMP HOUSE 2"}}, {}));
    // This title carries no LAYER, X or REV. The QTY of P-4 is blank, unlike that of P-2, which is
    // absent: both come out as null in the jsonl.
    Write("archive/plans/A-002.dwg",
          TitleDrawing({{"NAME", "SUBSTATION"}, {"DWG_NO", "012"}, {"SCALE", "100"}},
                       {{{"PART_NO", "P-3"}, {"QTY", "12"}}, {{"PART_NO", "P-4"}, {"QTY", "  "}}}));
    Write("archive/plans/A-002.BAK", TitleDrawing({{"NAME", "SUBSTATION OLD"}}, {}));

    // Damaged part-way: an attribute whose extended data claims more than its record holds (it
    // is passed), then a type byte of no entity where the next record was due.
    Drawing damaged = TitleDrawing({}, {});
    damaged.entities.pop_back();  // the SEQEND: the title's attributes follow
    AddAttrib(&damaged, "NAME", "TANK FARM");
    WriterEntity& note = AddAttrib(&damaged, "NOTE", "see sheet 2");
    note.extendedData = Bytes{0, 3, 'a', 'b', 'c'};
    // Five bytes are given as extended data but 400 are claimed, more than the record holds. NAME,
    // added before it, must still come through.
    note.extendedDataLength = 400;
    AddSeqend(&damaged);
    // A LINE whose type byte is overwritten: the walk ends here, so the PART insertion after it,
    // with LOST, must not reach the output.
    AddLine(&damaged, {0, 0, 0}, {1, 1, 0}).typeByte = 0x05;
    AddInsert(&damaged, kPart, 0, 0, true);
    AddAttrib(&damaged, "PART_NO", "LOST");
    AddSeqend(&damaged);
    DrawingLayout layout;
    ASSERT_TRUE(WriteDrawingFile(File("archive/damaged/B-003.dwg"), damaged, &layout));
    damagedRecord = layout.entityPositions[2];
    walkEnd = layout.entityPositions[4];
    Write("archive/damaged/B-003.BAK", TitleDrawing({{"NAME", "TANK FARM"}}, {}));

    ASSERT_TRUE(WriteFileContent(File("archive/junk/empty.dwg"), ""));
    // The report quotes the first 16 bytes: 13 of "Meeting notes", the carriage return and line
    // feed as escapes, and the 3.
    ASSERT_TRUE(WriteFileContent(File("archive/junk/notes.dwg"), "Meeting notes\r\n3 May"));
    Drawing later = TitleDrawing({{"NAME", "NEWER"}}, {});
    later.versionString = "AC1015";
    Write("archive/junk/later.dwg", later);

    ASSERT_TRUE(WriteFileContent(File("TB.TXT"), kTitleTemplate));
    ASSERT_TRUE(WriteFileContent(File("TYPO.TXT"), "NAME C020000\r\nNAEM C020000\r\n"));
    ASSERT_TRUE(WriteFileContent(File("NOTHING.TXT"), "NAEM C020000\r\n"));
    // Both columns are numeric. The DWG_NO values 007 and 012 pass as numbers; the PART_NO values
    // do not, and A-002 holds two of them, P-3 and P-4, of which only the first is reported.
    ASSERT_TRUE(WriteFileContent(File("NUMBERS.TXT"), "PART_NO N005000\r\nDWG_NO N003000\r\n"));
    // An output from before the run; two cases name it with -o and expect its content unchanged.
    ASSERT_TRUE(WriteFileContent(File("keep.csv"), "the good one\r\n"));
  }

  void Write(const std::string& path, const Drawing& drawing) {
    // A failed ASSERT returns from this helper only. SetUp goes on, but the failure is recorded
    // with the path.
    ASSERT_TRUE(WriteDrawingFile(File(path), drawing)) << path;
  }

  int64_t damagedRecord = 0;  // the file offset of the NOTE attribute of B-003.dwg
  int64_t walkEnd = 0;        // and of the type byte that ends its walk
};

// The csv has to begin with the UTF-8 byte order mark, which is taken off before parsing. The
// std::min keeps a text shorter than three bytes from making substr throw, so it shows as a failed
// expectation instead.
Rows Csv(const std::string& text) {
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  bool valid = false;
  Rows rows = ParseCsv(text.substr(std::min<size_t>(text.size(), 3)), &valid);
  EXPECT_TRUE(valid) << text;
  return rows;
}

std::vector<std::map<std::string, JsonValue>> JsonLines(const std::string& text) {
  std::vector<std::map<std::string, JsonValue>> objects;
  // Only lines that end in a line feed are returned. A last line without one is left out and shows
  // up as a wrong number of objects.
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    bool valid = false;
    objects.push_back(ParseJsonObject(text.substr(at, end - at), &valid));
    EXPECT_TRUE(valid) << text.substr(at, end - at);
  }
  return objects;
}

/// The lines of `text`, with the Windows build's path separators as the POSIX ones (a \xHH that
/// stands for a byte aside), so that the same reports hold for both builds.
std::vector<std::string> Lines(std::string text) {
  // True where the backslash at `at` begins \xHH. The bound makes sure that three characters
  // follow, and the casts are needed because isxdigit is undefined for a negative char.
  const auto escape = [&](size_t at) {
    return at + 3 < text.size() && text[at + 1] == 'x' &&
           std::isxdigit(static_cast<unsigned char>(text[at + 2])) &&
           std::isxdigit(static_cast<unsigned char>(text[at + 3]));
  };
  // On the POSIX build the condition ends the loop at once. On Windows archive\junk becomes
  // archive/junk, while the \x0d in the report on notes.dwg keeps its backslash.
  for (size_t at = 0; TagsiftIsWindowsBuild() && at < text.size(); ++at) {
    if (text[at] == '\\' && !escape(at)) text[at] = '/';
  }
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    // A last line without a line feed still counts, and a text ending in one gives no empty line
    // after it.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST_F(TitleBlockArchiveTest, EveryValueArrivesAsItWasUnderItsOwnName) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    // Every line of the error stream; one ending in "..." stands for any line it begins.
    std::vector<std::string> reports;
    // Called after the status and the reports are compared, to look at standard output or at the
    // file which the run wrote.
    std::function<void(const ProgramResult&)> check;
    std::string environment = "";  // NAME=VALUE for the run
  };
  const std::string later =
      "tagsift: archive/junk/later.dwg: a drawing of version AC1015: "
      "later version, not read; skipped";
  // Built at run time, since the two offsets come from the drawing as written. Each case adds its
  // own ending: lines kept for an extract, insertions counted for the inventory.
  const std::string damage = "tagsift: archive/damaged/B-003.dwg: damaged: a record at byte " +
                             std::to_string(damagedRecord) +
                             " does not hold its fields whole and is passed; a type byte 0x05 "
                             "at byte " +
                             std::to_string(walkEnd) + " where an entity was due; ";
  // All rows share the one scratch folder which SetUp filled, and run in order; an output file
  // left by one row is still there for the next.
  const Case cases[] = {
      {"csv: block fields and tags apart, absent empty, no .BAK, every skip told",
       {"-q", "-t", "TB.TXT", "-o", "out.csv", "archive"},
       1,
       {damage + "1 line kept", "tagsift: archive/junk/empty.dwg: an empty file; skipped", later,
        "tagsift: archive/junk/notes.dwg: not a drawing (it begins with \"Meeting "
        "notes\\x0d\\x0a3\"); skipped"},
       [this](const ProgramResult&) {
         const Rows rows = Csv(ReadFileContent(File("out.csv")));
         // The header, one line from B-003 and six from plans; the folders come in the order
         // damaged, junk, plans. A line for LOST would make it nine.
         ASSERT_EQ(rows.size(), 8u);
         EXPECT_EQ(rows[0], kTitleHeader);
         EXPECT_EQ(rows[1][1], "TANK FARM");  // the line before the damage
         // BL:X is N008002, so 400 is written with two decimals, while the character fields keep
         // 007 and 0010 as they are.
         EXPECT_EQ(rows[2], (std::vector<std::string>{"TITLE", "PUMP HOUSE 3", "TITLES", "E-2",
                                                      "400.00", "north", "007", "0010", "", ""}));
         EXPECT_EQ(rows[4],
                   (std::vector<std::string>{"PART", "", "0", "", "50.00", "", "", "", "P-2", ""}));
       }},
      {"jsonl: one key per field, null for an attribute not carried",
       {"-q", "-f", "jsonl", "-t", "TB.TXT", "archive/plans"},
       0,
       {},
       [](const ProgramResult& result) {
         const auto objects = JsonLines(result.standardOutput);
         // Objects 0 and 3 are the titles of A-001 and A-002, each followed by its two parts.
         ASSERT_EQ(objects.size(), 6u);
         const auto& title = objects[0];
         EXPECT_EQ(title.size(), kTitleHeader.size());
         EXPECT_EQ(title.at("BL:NAME").text, "TITLE");
         EXPECT_EQ(title.at("NAME").text, "PUMP HOUSE 3");
         EXPECT_EQ(title.at("BL:LAYER").text, "TITLES");
         EXPECT_EQ(title.at("LAYER").text, "E-2");
         EXPECT_EQ(title.at("BL:X").kind, JsonValue::kNumber);
         EXPECT_EQ(title.at("BL:X").text, "400.00");
         EXPECT_EQ(title.at("X").text, "north");
         EXPECT_EQ(title.at("DWG_NO").text, "007");
         EXPECT_EQ(title.at("QTY").kind, JsonValue::kNull);
         EXPECT_EQ(objects[1].at("QTY").text, "2");
         EXPECT_EQ(objects[2].at("QTY").kind, JsonValue::kNull);
         EXPECT_EQ(objects[2].at("NAME").kind, JsonValue::kNull);
         EXPECT_EQ(objects[3].at("X").kind, JsonValue::kNull);
         EXPECT_EQ(objects[5].at("QTY").kind, JsonValue::kNull);  // blank: no number to write
       }},
      {"--bak takes the copies beside the drawings",
       {"-q", "--bak", "-t", "TB.TXT", "-o", "bak.csv", "archive/plans"},
       0,
       {},
       [this](const ProgramResult&) {
         const Rows rows = Csv(ReadFileContent(File("bak.csv")));
         // Two more than the seven rows without --bak. A-001.BAK comes before A-001.dwg, as B
         // sorts before d, so the old title is row 1 and the current one row 2; A-002.BAK follows
         // the two parts, at row 5.
         ASSERT_EQ(rows.size(), 9u);
         EXPECT_EQ(rows[1][1], "PUMP HOUSE 2");
         EXPECT_EQ(rows[2][1], "PUMP HOUSE 3");
         EXPECT_EQ(rows[5][1], "SUBSTATION OLD");
       }},
      {"a drawing named twice, and in its folder, is read once",
       {"-q", "-t", "TB.TXT", "-o", "twice.csv", "archive/plans/A-002.dwg",
        "archive/plans/A-002.dwg", "archive/plans"},
       0,
       {"tagsift: warning: archive/plans/A-002.dwg: the same file as archive/plans/A-002.dwg; "
        "read once",
        "tagsift: warning: archive/plans/A-002.dwg: the same file as archive/plans/A-002.dwg; "
        "read once"},
       [this](const ProgramResult&) {
         const Rows rows = Csv(ReadFileContent(File("twice.csv")));
         // The header and six lines, none doubled. A-002 was named first and takes rows 1 to 3, so
         // A-001 from the folder starts at row 4. The second naming and the folder's copy each
         // give a warning.
         ASSERT_EQ(rows.size(), 7u);
         EXPECT_EQ(rows[1][1], "SUBSTATION");
         EXPECT_EQ(rows[4][1], "PUMP HOUSE 3");
       }},
      {"the starter template keeps leading zeros as text and says what it wrote",
       {"--tags", "--starter-template", "S.TXT", "archive/plans"},
       0,
       {"tagsift: wrote the starter template S.TXT: BL:DWGNAME, BL:PATH, BL:NAME and 8 tags (2 "
        "numeric) of 2 blocks",
        "tagsift: 2 drawings, 6 insertions, ..."},
       [this](const ProgramResult&) {
         // Character fields are as wide as the longest value or the tag's name, whichever is
         // longer: DWG_NO takes 6 though its values have three characters, NAME 12 for "PUMP HOUSE
         // 3". Numeric ones go by the values alone: SCALE takes 3 for 100. The blank QTY of P-4
         // does not keep QTY from being numeric. Lines splits at the line feed, so each carriage
         // return stays.
         EXPECT_EQ(Lines(ReadFileContent(File("S.TXT"))),
                   (std::vector<std::string>{
                       "BL:DWGNAME C007000\r", "BL:PATH C023000\r", "BL:NAME C005000\r",
                       "PART_NO C007000\r", "QTY N002000\r", "NAME C012000\r", "LAYER C005000\r",
                       "X C005000\r", "DWG_NO C006000\r", "REV C004000\r", "SCALE N003000\r"}));
       }},
      {"--block makes the template of the blocks chosen",
       {"--tags", "-q", "--block", "title", "--starter-template", "T.TXT", "archive/plans"},
       0,
       {},
       [this](const ProgramResult&) {
         // The lower-case "title" matches the block TITLE, and PART's tags, PART_NO and QTY, are
         // gone.
         EXPECT_EQ(ReadFileContent(File("T.TXT")),
                   "BL:DWGNAME C007000\r\nBL:PATH C023000\r\nBL:NAME C005000\r\n"
                   "NAME C012000\r\nLAYER C005000\r\nX C005000\r\nDWG_NO C006000\r\n"
                   "REV C004000\r\nSCALE N003000\r\n");
       }},
      {"a --block that no block has",
       {"--tags", "-q", "--block", "TITEL", "archive/plans"},
       1,
       {"tagsift: warning: --block TITEL: no insertion of that block has attributes"},
       [](const ProgramResult& result) {
         EXPECT_EQ(Lines(result.standardOutput).size(), 1u);  // the column names alone
       }},
      {"the inventory says the damage too",
       {"--tags", "-q", "archive/damaged"},
       1,
       {damage + "1 insertion counted"},
       [](const ProgramResult&) {}},
      {"a tag that matched nothing",
       {"-q", "-t", "TYPO.TXT", "-o", "typo.csv", "archive/plans"},
       1,
       {"tagsift: warning: TYPO.TXT:2: tag NAEM matched no attribute in any drawing"},
       [this](const ProgramResult&) {
         // The header and the two titles: the PART insertions have no NAME, so they give no line.
         // The file is written although the status is 1.
         EXPECT_EQ(Csv(ReadFileContent(File("typo.csv"))).size(), 3u);
       }},
      {"values of an N column that are not numbers, once per tag and drawing",
       {"-q", "-t", "NUMBERS.TXT", "archive/plans"},
       1,
       {"tagsift: warning: archive/plans/A-001.dwg: PART_NO 'P-1' is not a number; written as 0",
        "tagsift: warning: archive/plans/A-002.dwg: PART_NO 'P-3' is not a number; written as 0"},
       [](const ProgramResult&) {}},
      {"a PATH that does not exist leaves the old output",
       {"-q", "-t", "TB.TXT", "-o", "keep.csv", "archive/plans", "archive/plan"},
       1,
       {"tagsift: warning: archive/plan: No such file or directory",
        "tagsift: warning: keep.csv is left as it was, as a PATH does not exist"},
       [this](const ProgramResult&) {
         // archive/plans alone would give lines, yet the one missing PATH is enough to keep the
         // old file.
         EXPECT_EQ(ReadFileContent(File("keep.csv")), "the good one\r\n");
       }},
      {"a run that writes no line leaves the old output",
       {"-q", "-t", "NOTHING.TXT", "-o", "keep.csv", "archive/plans"},
       1,
       {"tagsift: warning: NOTHING.TXT:1: tag NAEM matched no attribute in any drawing",
        "tagsift: warning: no line written: no insertion has an attribute with a tag of the "
        "template",
        "tagsift: warning: keep.csv is left as it was, as no line was written"},
       [this](const ProgramResult&) {
         EXPECT_EQ(ReadFileContent(File("keep.csv")), "the good one\r\n");
       }},
      {"a TAGSIFT_JOBS that is no count is said, and the default taken",
       {"-q", "-t", "TB.TXT", "-o", "jobs.csv", "archive/plans"},
       0,
       {"tagsift: warning: TAGSIFT_JOBS='abc' is not a number from 1 to 1024; ..."},
       [this](const ProgramResult&) {
         // All six lines arrive, so the bad value costs a warning but neither the run nor its
         // status.
         EXPECT_EQ(Csv(ReadFileContent(File("jobs.csv"))).size(), 7u);
       },
       "TAGSIFT_JOBS=abc"},
      {"nor one past the bound",
       {"-q", "-t", "TB.TXT", "-o", "jobs.csv", "archive/plans"},
       0,
       {"tagsift: warning: TAGSIFT_JOBS='5000' is not a number from 1 to 1024; ..."},
       [](const ProgramResult&) {},
       "TAGSIFT_JOBS=5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramResult result;
    if (c.environment.empty()) {
      result = Run(c.arguments);
    } else {
      // env sets the variable for the child alone, so it cannot leak into the rows that follow.
      std::vector<std::string> command = {"env", c.environment};
      for (const std::string& word : TagsiftCommand()) command.push_back(word);
      command.insert(command.end(), c.arguments.begin(), c.arguments.end());
      // Run from the scratch folder, where the relative paths of the arguments and of the reports
      // hold.
      result = RunProgram(command, scratch.path);
    }
    EXPECT_EQ(result.status, c.status);
    const std::vector<std::string> reports =
        result.standardError.empty() ? std::vector<std::string>{} : Lines(result.standardError);
    // Must be an ASSERT, as the loop below indexes c.reports by the lines received. When it fails
    // the whole test ends, and the remaining rows are not run.
    ASSERT_EQ(reports.size(), c.reports.size()) << result.standardError;
    for (size_t line = 0; line < reports.size(); ++line) {
      const std::string& want = c.reports[line];
      // The dots are taken off and only the text before them is compared: "tagsift: 2 drawings, 6
      // insertions, ..." leaves the rest of the summary open.
      if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0) {
        EXPECT_EQ(reports[line].substr(0, want.size() - 3), want.substr(0, want.size() - 3));
      } else {
        EXPECT_EQ(reports[line], want);
      }
    }
    // An ASSERT that fails inside a check returns from that lambda only, so the next row still
    // runs.
    c.check(result);
  }
}

}  // namespace
