// The library's interface from a program of its own: templates read from text, runs over host
// paths and over bytes in memory, the csv and jsonl bytes and the inventory compared with what
// the built tagsift writes for the same drawings, and a process that goes on after every failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "support/real_drawings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "tagsift/tagsift.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The insertion comes first, then its attributes, then the SEQEND that closes them, since
// attributes belong to the insertion they follow. `block` is the place of the block's record in
// this drawing, counted from 0 in the order of the AddBlockRecord calls: in Plant A 0 is PUMP and
// 1 is VALVE, in big.dwg 0 is VALVE.
void AddTaggedInsert(Drawing* drawing, int16_t block, double x, const Attributes& attributes) {
  AddInsert(drawing, block, x, 2.5, true);
  for (const auto& [tag, value] : attributes) AddAttrib(drawing, tag, value);
  AddSeqend(drawing);
}

/// Everything a run handed back, in the order it came, as text that a failed comparison shows.
struct RecordingSink : tagsift::Sink {
  std::vector<std::string> events;
  std::vector<std::string> stderrLines;  // what the command line says of the same events
  size_t lines = 0;
  // The count of lines at which Line asks for a stop; the default is so large that a run goes to
  // its end.
  size_t stopAfterLines = SIZE_MAX;

  bool Found(uint64_t drawings) override {
    events.push_back("found " + std::to_string(drawings));
    return true;
  }
  // A number is recorded with its text and its value, an absent cell as a lone "-", so that a cell
  // that changes its type, or a text that no longer fits its value, shows in the comparison.
  bool Line(std::span<const tagsift::Cell> cells) override {
    std::string line = "line";
    for (const tagsift::Cell& cell : cells) {
      line += cell.type == tagsift::CellType::kAbsent ? " -"
              : cell.type == tagsift::CellType::kText
                  ? " T:" + std::string(cell.text)
                  : " N:" + std::string(cell.text) + "=" + std::to_string(cell.number);
    }
    events.push_back(line);
    return ++lines < stopAfterLines;
  }
  bool Drawing(const tagsift::DrawingReport& report) override {
    // The parts are joined by single blanks even when the reason is empty, so a drawing read whole
    // with 2 lines ends in "0  2", with two blanks. The expected texts in the tests depend on
    // this.
    events.push_back("drawing " + report.path + " " + std::to_string(int(report.state)) + " " +
                     report.reason + " " + std::to_string(report.lines));
    // A report without a text is one the command line says nothing about, so it adds an event but
    // no line of standard error.
    if (!report.text.empty()) stderrLines.push_back("tagsift: " + report.text);
    return true;
  }
  bool Warning(const tagsift::Status& warning) override {
    events.push_back("warning " + warning.text);
    stderrLines.push_back("tagsift: warning: " + warning.text);
    return true;
  }
};

// What follows the last line feed is dropped: "a\nb\nc" gives "a" and "b", and an empty text gives
// no lines. A carriage return stays part of its line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != text.npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The digits after the letter are three of width and three of decimal places: N004001 is a number
// 4 wide with 1 decimal. QTY is a number here on purpose, so that Plant A's "many" raises a
// warning. The lines end in CR LF, those of kLayerTemplate in LF alone, so both ends are read.
const char kBomTemplate[] =
    "BL:DWGNAME C008000\r\nBL:PATH C030000\r\nBL:NAME C008000\r\nBL:LEVEL C003000\r\n"
    "BL:X N009002\r\nPART_NO C010000\r\nDESC C020000\r\nQTY N004001\r\n";
// DESC is the one attribute here, so the insertions that give lines are other ones than with
// kBomTemplate. BadTemplateIsAStatusAndTheProcessGoesOn counts on its 4 columns.
const char kLayerTemplate[] = "BL:LAYER C010000\nBL:HANDLE C008000\nDESC C010000\nBL:Y N005003\n";

// The archive that the tests share. A search of it finds 6 drawings, 7 with the .BAK, of which 2
// are damaged. With kBomTemplate it gives 12,005 lines: 3 from Plant A, 12,000 from big.dwg, 1
// from czech.dwg and 1 from damaged.dwg. Adding a drawing or an insertion changes these counts,
// the 7 rows of the inventory and the expected events, so the tests must change with it.
class ApiTest : public testing::Test {
 protected:
  // The checks are ASSERTs because a fatal failure in SetUp keeps gtest from running the test's
  // body, which would otherwise fail in confusing ways on files that are not there.
  void SetUp() override {
    ASSERT_FALSE(scratch.path.empty());
    ASSERT_TRUE(MakeDirectory(File("archive")));
    ASSERT_TRUE(MakeDirectory(File("archive/sub")));
    Drawing a;
    AddBlockRecord(&a, "PUMP");
    AddBlockRecord(&a, "VALVE");
    AddLayerRecord(&a, "0");
    AddLayerRecord(&a, "PIPES");
    // The comma and the quotes make the csv quote this value, and the byte 0x9D, Ø in code page
    // 850, shows whether texts are decoded.
    AddTaggedInsert(&a, 0, 1, {{"PART_NO", "P-100"}, {"DESC", "Pump, \"big\" \x9D"}, {"QTY", "2"}});
    // The semicolon matters when it is the delimiter, and 1.25 has more decimals than the one QTY
    // shows. The attributes come in another order than the template's columns.
    AddTaggedInsert(&a, 1, 2, {{"PART_NO", "V-1"}, {"QTY", "1.25"}, {"DESC", "Gate; DN50"}});
    // This insertion has no PART_NO but still gives a line with kBomTemplate. The "=" is for the
    // escaping of formulas, the line feed for line ends inside a value, and "many" is no number
    // for QTY.
    AddTaggedInsert(&a, 1, 3, {{"DESC", "=no part\nnumber"}, {"QTY", "many"}});
    // OTHER is no column of either template, so this insertion gives no line, yet the tag
    // inventory lists it.
    AddTaggedInsert(&a, 0, 4, {{"OTHER", "x"}});
    ASSERT_TRUE(WriteDrawingFile(File("archive/Plant A.dwg"), a));
    // Found only when the run is told to take .BAK files too, which makes the seventh drawing.
    ASSERT_TRUE(WriteDrawingFile(File("archive/Plant A.BAK"), TaggedDrawing("PART_NO", "old")));

    // Enough lines that the engine hands them over in pieces.
    Drawing big;
    AddBlockRecord(&big, "VALVE");
    AddLayerRecord(&big, "0");
    // The part numbers differ from one to the next, so a lost, doubled or misplaced piece of the
    // lines changes the compared bytes.
    for (int i = 0; i < 12000; ++i) {
      AddTaggedInsert(&big, 0, i, {{"PART_NO", "V-" + std::to_string(i)}, {"DESC", "Gate valve"}});
    }
    ASSERT_TRUE(WriteDrawingFile(File("archive/sub/big.dwg"), big));

    // A Central European drawing: its header records ANSI_1250, where 0x9D is a letter.
    Drawing czech;
    czech.codePage = 28;
    AddBlockRecord(&czech, "PUMP");
    AddLayerRecord(&czech, "0");
    AddTaggedInsert(&czech, 0, 9, {{"PART_NO", "P-\x9D"}, {"DESC", "\x8A\x9D"}, {"QTY", "\x9D 2"}});
    ASSERT_TRUE(WriteDrawingFile(File("archive/sub/czech.dwg"), czech));

    Drawing damaged;
    AddBlockRecord(&damaged, "PUMP");
    AddLayerRecord(&damaged, "0");
    AddTaggedInsert(&damaged, 0, 7, {{"PART_NO", "P-7"}});
    // With its length set to 3 this record cannot be walked, and reading ends there: P-7 before it
    // is extracted, P-8 after it is not.
    AddLine(&damaged, {0, 0, 0}, {1, 1, 0}).recordLength = 3;
    AddTaggedInsert(&damaged, 0, 8, {{"PART_NO", "P-8"}});
    ASSERT_TRUE(WriteDrawingFile(File("archive/sub/damaged.dwg"), damaged));
    Bytes cut = BuildDrawing(a);
    // Plant A's drawing again, ended after 1,000 bytes. It counts as damaged and adds no line to
    // the 12,005.
    cut.resize(1000);
    ASSERT_TRUE(WriteFileBytes(File("archive/sub/cut.dwg"), cut));
    Drawing other = TaggedDrawing("PART_NO", "x");
    // A drawing with another version string than its neighbours. It gives no lines but still
    // counts among the 6 found.
    other.versionString = "AC1015";
    ASSERT_TRUE(WriteDrawingFile(File("archive/other.dwg"), other));
    // A file that the search of the folder passes over; it is not among the 6 drawings found.
    // Named as a source itself, it is compared as a path and as bytes.
    ASSERT_TRUE(WriteFileContent(File("archive/readme.txt"), "not a drawing"));
    ASSERT_TRUE(WriteFileContent(File("bom.txt"), kBomTemplate));
    ASSERT_TRUE(WriteFileContent(File("layer.txt"), kLayerTemplate));
  }

  std::string File(const std::string& name) const { return JoinPath(scratch.path, name); }

  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot
  // stand in a function that returns one. After a failed read the test goes on with a template
  // that has no columns.
  tagsift::Template Read(const std::string& text) {
    tagsift::Template result;
    const tagsift::Status status = tagsift::ReadTemplate(text, &result);
    EXPECT_TRUE(status.ok()) << status.text;
    return result;
  }

  // The program runs in the scratch folder, so plain names among its arguments, such as "bom.txt"
  // or "out", mean the files that File() gives.
  ProgramResult Run(const std::vector<std::string>& arguments) {
    ProgramResult result = RunTagsiftBinary(arguments, scratch.path);
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  /// The drawings of the archive named one by one, as files and as the same bytes in memory.
  std::vector<std::string> Drawings() const {
    // SetUp does not write none.dwg, so there are no bytes to compare it with, and
    // BytesInMemoryReadAsTheirFile passes over it.
    return {"archive/Plant A.dwg", "archive/sub/big.dwg", "archive/sub/damaged.dwg",
            "archive/sub/cut.dwg", "archive/other.dwg",   "archive/readme.txt",
            "archive/none.dwg"};
  }

  // gtest makes a new fixture object for each test, so each starts with a folder of its own and
  // what one test writes into the archive is not seen by the next.
  ScratchDirectory scratch;
};

TEST_F(ApiTest, TemplateGivesItsColumnsAndNamesTheLinesItIgnores) {
  tagsift::Template tmpl;
  // The byte 0x1A is the old DOS mark for the end of a text file, so the DESC line after it is
  // neither a column nor a warning. The literal is split behind it because a hex escape takes as
  // many hex digits as follow, and the D and E of DESC would become part of it.
  const tagsift::Status status = tagsift::ReadTemplate(
      "BL:NAME C008000\r\nBL:BOGUS C001000\nQTY N006002\nBL:PATH C040000\n"
      "PART_NO C012000\nqty C003000\n\x1A"
      "DESC C010000\n",
      &tmpl);
  ASSERT_TRUE(status.ok()) << status.text;
  struct Expected {
    const char* name;
    tagsift::ColumnType type;
    int precision, width, line;
    bool attribute;
  };
  // The tag given twice fills its first column only, and is no column of its own.
  const Expected expected[] = {{"BL:NAME", tagsift::ColumnType::kText, 0, 8, 1, false},
                               {"QTY", tagsift::ColumnType::kNumber, 2, 6, 3, true},
                               {"BL:PATH", tagsift::ColumnType::kText, 0, 40, 4, false},
                               {"PART_NO", tagsift::ColumnType::kText, 0, 12, 5, true}};
  // An ASSERT, since the loop below indexes the columns by the expected count and would read past
  // the end if there were fewer.
  ASSERT_EQ(std::size(expected), tmpl.columns().size());
  for (size_t i = 0; i < std::size(expected); ++i) {
    const tagsift::Column& column = tmpl.columns()[i];
    EXPECT_EQ(expected[i].name, column.name);
    EXPECT_EQ(expected[i].type, column.type) << column.name;
    EXPECT_EQ(expected[i].precision, column.precision) << column.name;
    EXPECT_EQ(expected[i].width, column.width) << column.name;
    EXPECT_EQ(expected[i].line, column.line) << column.name;
    EXPECT_EQ(expected[i].attribute, column.attribute) << column.name;
  }
  ASSERT_EQ(2u, tmpl.warnings().size());
  EXPECT_EQ(2, tmpl.warnings()[0].line);
  EXPECT_EQ("2: unknown block field BL:BOGUS; line ignored", tmpl.warnings()[0].text);
  EXPECT_EQ(6, tmpl.warnings()[1].line);
  EXPECT_EQ(tagsift::Severity::kWarn, tmpl.warnings()[1].severity);
}

// A line of 0 means that the fault lies in the template as a whole, not in one of its lines: the
// first two cases have no attribute tag at all, the last two name the line that could not be read.
TEST_F(ApiTest, BadTemplateIsAStatusAndTheProcessGoesOn) {
  const struct {
    const char* text;
    int line;
    const char* says;
  } cases[] = {
      {"", 0, "the template names no attribute tag, so no line could be written"},
      {"BL:NAME C008000\r\n", 0, "names no attribute tag"},
      {"BL:NAME C008000\nPART_NO\n", 2, "(line 2: tag PART_NO has no field code"},
      {" PART_NO C010000\n", 1, "(line 1: begins with a blank"},
  };
  for (const auto& c : cases) {
    // Starts from a good template of 4 columns, so that a failed read that cleared or half filled
    // it would show in the count below.
    tagsift::Template kept = Read(kLayerTemplate);
    const tagsift::Status status = tagsift::ReadTemplate(c.text, &kept);
    EXPECT_TRUE(status.fatal()) << c.text;
    EXPECT_EQ(tagsift::StatusCode::kNoColumn, status.code) << c.text;
    EXPECT_EQ(c.line, status.line) << c.text;
    EXPECT_NE(std::string::npos, status.text.find(c.says)) << status.text;
    EXPECT_EQ(4u, kept.columns().size()) << "a failed read leaves the template as it was";
  }
  RecordingSink none;
  // A template that was never read has no columns. The run is refused before the sink hears of it,
  // so not even a count of drawings arrives.
  EXPECT_EQ(tagsift::StatusCode::kNoColumn, tagsift::Extract({}, {}, {}, none).code);
  EXPECT_TRUE(none.events.empty());
  // And the next run is whole.
  RecordingSink sink;
  const tagsift::Source sources[] = {tagsift::Source::Path(File("archive/Plant A.dwg"))};
  // "many" in the number column QTY makes this a warning, not a failure: the 3 lines are still
  // handed over, that one among them.
  EXPECT_EQ(tagsift::StatusCode::kNotANumber,
            tagsift::Extract(Read(kBomTemplate), sources, {}, sink).code);
  EXPECT_EQ(3u, sink.lines);
}

// Two templates, one after the other in one process, each run over the archive with 1 and with
// several jobs in csv and jsonl: the bytes the formatters make are the program's, and so are the
// reports and warnings it says on its error stream.
TEST_F(ApiTest, FormattedRunsAreThoseOfTheProgram) {
  const struct {
    const char* file;
    const char* text;
  } templates[] = {{"bom.txt", kBomTemplate}, {"layer.txt", kLayerTemplate}};
  // The second round runs both templates again in the same process, so anything a run leaves
  // behind for the next would change the bytes.
  for (int round = 0; round < 2; ++round) {
    for (const auto& t : templates) {
      const tagsift::Template tmpl = Read(t.text);
      // The arguments and the options of a form must ask for the same output. The default options
      // begin with a byte order mark, as the program does when it writes csv to a file; on
      // standard output it needs --bom for that, which is why the fourth form gives it.
      const struct {
        std::vector<std::string> arguments;
        bool jsonl;
        tagsift::FormatOptions options;
        bool bak = false;
      } forms[] = {
          {{"-f", "csv"}, false, {}},
          {{"-f", "csv", "--bak"}, false, {}, true},
          {{"-f", "csv", "--delimiter", ";", "--no-header"},
           false,
           {.delimiter = ';', .bom = false, .header = false}},
          {{"-f", "csv", "--bom", "--escape-formulas", "-o", "-"}, false, {.escapeFormulas = true}},
          {{"-f", "jsonl"}, true, {}},
      };
      for (const auto& form : forms) {
        for (int jobs : {1, 3}) {
          // Four of the forms are csv, so the number of their arguments (2, 3, 5 and 6) tells them
          // apart in a failure's text.
          SCOPED_TRACE(std::string(t.file) + " " + form.arguments[1] + " " +
                       std::to_string(form.arguments.size()) + " -j " + std::to_string(jobs));
          const bool toStandardOutput = form.arguments.back() == "-";
          // -q leaves out the summary line, so that standard error holds just the reports and
          // warnings that the recording sink collects.
          std::vector<std::string> arguments = {"-q", "-j", std::to_string(jobs), "-t", t.file};
          if (!toStandardOutput) arguments.insert(arguments.end(), {"-o", "out"});
          arguments.insert(arguments.end(), form.arguments.begin(), form.arguments.end());
          arguments.push_back(File("archive"));
          const ProgramResult program = Run(arguments);
          const std::string output =
              toStandardOutput ? program.standardOutput : ReadFileContent(File("out"));
          const tagsift::Formatter formatter = form.jsonl
                                                   ? tagsift::Formatter::Jsonl(tmpl, form.options)
                                                   : tagsift::Formatter::Csv(tmpl, form.options);
          std::string bytes;
          RecordingSink reports;
          // The formatted bytes go to the function, the reports and warnings to `reports`, so one
          // run gives both halves of what the program writes.
          tagsift::FormattingSink sink(
              formatter,
              [&](std::string_view piece) {
                bytes.append(piece);
                return true;
              },
              &reports);
          tagsift::Settings settings;
          settings.jobs = jobs;
          settings.bak = form.bak;
          const tagsift::Source sources[] = {tagsift::Source::Path(File("archive"))};
          tagsift::Summary summary;
          const tagsift::Status status = tagsift::Extract(tmpl, sources, settings, sink, &summary);
          // A run that ends with a warning corresponds to the program's exit status 1.
          EXPECT_EQ(tagsift::Severity::kWarn, status.severity) << status.text;
          EXPECT_EQ(1, program.status);
          // More than 240,000 bytes, so that two empty or nearly empty outputs cannot pass as
          // equal.
          EXPECT_GT(bytes.size(), 12000u * 20);
          // Compared as a truth value, so that a failure does not print both outputs in full.
          EXPECT_TRUE(bytes == output);
          EXPECT_EQ(SplitLines(program.standardError), reports.stderrLines);
          // The .BAK is the seventh. The two damaged ones are damaged.dwg and cut.dwg, so the .BAK
          // adds none.
          EXPECT_EQ(form.bak ? 7u : 6u, summary.found);
          EXPECT_EQ(2u, summary.damaged);
        }
      }
    }
  }
}

// Each drawing read from its file and from its bytes in memory (whole, and cut at many places)
// gives the same lines and the same report, on the same name.
TEST_F(ApiTest, BytesInMemoryReadAsTheirFile) {
  const tagsift::Template tmpl = Read(kBomTemplate);
  // Gives the events of one source in a form that can be compared. The count of found drawings
  // comes at a different place for bytes than for a path, so its place is checked here and the
  // event then taken out; left in, equal runs would differ. The status goes at the end, so its
  // code and text are compared too.
  auto run = [&](const tagsift::Source& source) {
    RecordingSink sink;
    const tagsift::Status status = tagsift::Extract(tmpl, {&source, 1}, {}, sink);
    // The count comes first for bytes, after the drawing for a path (searched as it is read).
    const auto found = std::find(sink.events.begin(), sink.events.end(), "found 1");
    if (source.inMemory) {
      EXPECT_EQ(found, sink.events.begin());
    } else {
      EXPECT_TRUE(std::none_of(found, sink.events.end(),
                               [](const std::string& e) { return e.starts_with("drawing "); }));
    }
    if (found != sink.events.end()) sink.events.erase(found);
    sink.events.push_back("status " + std::to_string(int(status.code)) + " " + status.text);
    return sink.events;
  };
  for (const std::string& name : Drawings()) {
    if (name == "archive/none.dwg") continue;
    const std::string bytes = ReadFileContent(File(name));
    // The bytes are given the file's own path as their name, because the reports and the path
    // columns repeat it.
    EXPECT_EQ(run(tagsift::Source::Path(File(name))),
              run(tagsift::Source::Bytes(File(name), bytes)))
        << name;
  }
  const std::string whole = ReadFileContent(File("archive/Plant A.dwg"));
  // Starts with an empty file and goes on in steps of 61 bytes. The step is odd, so the cuts fall
  // on even and odd offsets: 0, 61, 122 and so on.
  for (size_t size = 0; size < whole.size(); size += 61) {
    const std::string cut = whole.substr(0, size);
    ASSERT_TRUE(WriteFileContent(File("piece.dwg"), cut));
    EXPECT_EQ(run(tagsift::Source::Path(File("piece.dwg"))),
              run(tagsift::Source::Bytes(File("piece.dwg"), cut)))
        << size;
  }
}

// Lines come before the report of their drawing, and drawings in the order of the sources, whether
// bytes or paths. DWGNAME is the name without folder and extension: "memory/first.dwg" gives
// "first".
TEST_F(ApiTest, BytesAndPathsTakeTheirPlacesInOrder) {
  const tagsift::Template tmpl = Read("BL:PATH C030000\nBL:DWGNAME C010000\nPART_NO C010000\n");
  const std::string bytes = ReadFileContent(File("archive/sub/damaged.dwg"));
  // Three outcomes in a row: a damaged drawing that keeps the line before the damage, one read
  // whole, and one skipped for its header. In the expected events they are the states 1, 0 and 2.
  // Plant A gives 2 lines here and not 3, since PART_NO is the one attribute of this template.
  const tagsift::Source sources[] = {tagsift::Source::Bytes("memory/first.dwg", bytes),
                                     tagsift::Source::Path(File("archive/Plant A.dwg")),
                                     tagsift::Source::Bytes("second", "AC1009 and nothing else")};
  RecordingSink sink;
  const tagsift::Status status = tagsift::Extract(tmpl, sources, {}, sink);
  // One drawing was damaged and another skipped; the skipped one decides the status of the run.
  EXPECT_EQ(tagsift::StatusCode::kDrawingSkipped, status.code);
  const std::string plant = File("archive/Plant A.dwg");
  // A path is searched as the drawings are read: the count comes once the search has ended.
  const std::vector<std::string> expected = {
      "line T:memory/first.dwg T:first T:P-7",
      "drawing memory/first.dwg 1 the record at byte 1812 cannot be walked 1",
      "line T:" + plant + " T:Plant A T:P-100",
      "line T:" + plant + " T:Plant A T:V-1",
      "drawing " + plant + " 0  2",
      "drawing second 2 damaged drawing header 0",
      "found 3"};
  EXPECT_EQ(expected, sink.events);
}

// Runs on several threads at once, each of its own template and its own jobs, and an inventory
// beside them, give what each gives alone.
TEST_F(ApiTest, RunsOnSeveralThreadsAtOnceGiveWhatEachGivesAlone) {
  const tagsift::Template templates[] = {Read(kBomTemplate), Read(kLayerTemplate)};
  const tagsift::Source sources[] = {tagsift::Source::Path(File("archive"))};
  // The template and the sources are shared by the threads and not changed; the settings and the
  // sink belong to the call.
  auto extract = [&](size_t which, int jobs) {
    tagsift::Settings settings;
    settings.jobs = jobs;
    RecordingSink sink;
    const tagsift::Status status = tagsift::Extract(templates[which], sources, settings, sink);
    sink.events.push_back("status " + std::to_string(int(status.code)));
    return sink.events;
  };
  auto inventory = [&] {
    tagsift::TagInventory tags;
    const tagsift::Status status = tagsift::Inventory(sources, {}, &tags);
    std::vector<std::string> rows{"status " + std::to_string(int(status.code))};
    for (const tagsift::InventoryRow& row : tags.rows()) rows.push_back(row.block + " " + row.tag);
    return rows;
  };
  // These runs use 1 job and are the measure for those with 3 jobs too, so the order of events
  // must not depend on the number of jobs.
  const std::vector<std::string> alone[] = {extract(0, 1), extract(1, 1)};
  const std::vector<std::string> inventoryAlone = inventory();
  ASSERT_GT(alone[0].size(), 12000u);
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    // A place for each thread's result, in an array that does not grow, so that the threads write
    // to separate objects and need no lock.
    std::vector<std::string> together[4];
    std::vector<std::string> inventoryTogether;
    std::vector<std::thread> threads;
    for (size_t run = 0; run < 4; ++run) {
      // `run` is captured by value because the loop changes it while the thread may not have
      // started yet. Runs 0 and 2 take the first template, 1 and 3 the second, so the same
      // template is in use twice at once.
      threads.emplace_back([&, run] { together[run] = extract(run % 2, jobs); });
    }
    threads.emplace_back([&] { inventoryTogether = inventory(); });
    // The results are compared after the last join; before it a thread could still be writing its
    // own.
    for (std::thread& thread : threads) thread.join();
    for (size_t run = 0; run < 4; ++run) EXPECT_EQ(alone[run % 2], together[run]) << run;
    EXPECT_EQ(inventoryAlone, inventoryTogether);
  }
}

// A sink that says stop ends the run at once, with 1 and with several jobs, also in the middle of
// a drawing whose lines come in pieces; the next run is whole.
TEST_F(ApiTest, SinkStopsTheRun) {
  const tagsift::Template tmpl = Read(kBomTemplate);
  const tagsift::Source sources[] = {tagsift::Source::Path(File("archive"))};
  for (int jobs : {1, 4}) {
    // The other drawings give 5 lines together, so the 5,000th lies inside big.dwg, among lines
    // that come in pieces. The 1st stops the run as early as a line can.
    for (size_t stopAfter : {size_t{1}, size_t{5000}}) {
      RecordingSink sink;
      sink.stopAfterLines = stopAfter;
      tagsift::Settings settings;
      settings.jobs = jobs;
      const tagsift::Status status = tagsift::Extract(tmpl, sources, settings, sink);
      EXPECT_EQ(tagsift::StatusCode::kStopped, status.code);
      // Equal and not merely at least: with several jobs, too, no line may arrive after the sink
      // has said stop.
      EXPECT_EQ(stopAfter, sink.lines) << jobs;
    }
    RecordingSink sink;
    tagsift::Settings settings;
    settings.jobs = jobs;
    EXPECT_EQ(tagsift::StatusCode::kDrawingSkipped,
              tagsift::Extract(tmpl, sources, settings, sink).code);
    // 3 + 12,000 + 1 + 1 lines, from Plant A, big.dwg, czech.dwg and damaged.dwg.
    EXPECT_EQ(12005u, sink.lines);
  }
}

// The lines as bytes, written by the library's threads, are the bytes the cells make through a
// Formatter, and the drawings say the same; the classic forms end their lines in CR LF.
TEST_F(ApiTest, LinesAsBytesAreTheCellsFormatted) {
  // Takes the lines as bytes and inherits the recording of reports and warnings. The inherited
  // Line still counts, which is how the test sees that no line came as cells.
  struct BytesSink : RecordingSink {
    std::string bytes;
    bool Lines(std::string_view piece) override {
      bytes.append(piece);
      return true;
    }
  };
  const tagsift::Template tmpl = Read(kBomTemplate);
  const tagsift::Source sources[] = {tagsift::Source::Path(File("archive"))};
  const struct {
    tagsift::LineOutput lines;
    bool jsonl;
  } forms[] = {
      {{tagsift::LineForm::kCsv}, false},
      {{tagsift::LineForm::kCsv, ';', true}, false},
      {{tagsift::LineForm::kJsonl}, true},
  };
  for (int jobs : {1, 3}) {
    tagsift::Settings settings;
    settings.jobs = jobs;
    for (const auto& form : forms) {
      SCOPED_TRACE(std::to_string(int(form.lines.form)) + " -j " + std::to_string(jobs));
      tagsift::FormatOptions options;
      options.delimiter = form.lines.delimiter;
      options.escapeFormulas = form.lines.escapeFormulas;
      // The bytes a run hands over are the lines alone, so the formatter must leave out the byte
      // order mark and the header to give the same.
      options.bom = options.header = false;
      const tagsift::Formatter formatter = form.jsonl ? tagsift::Formatter::Jsonl(tmpl, options)
                                                      : tagsift::Formatter::Csv(tmpl, options);
      std::string cells;
      RecordingSink cellReports;
      tagsift::FormattingSink cellSink(
          formatter,
          [&](std::string_view piece) {
            cells.append(piece);
            return true;
          },
          &cellReports);
      BytesSink bytes;
      const tagsift::Status cellStatus = tagsift::Extract(tmpl, sources, settings, cellSink);
      tagsift::Summary summary;
      const tagsift::Status status =
          tagsift::Extract(tmpl, sources, settings, form.lines, bytes, &summary);
      EXPECT_EQ(cellStatus.code, status.code);
      EXPECT_EQ(12005u, summary.lines);
      EXPECT_TRUE(cells == bytes.bytes);
      EXPECT_EQ(cellReports.stderrLines, bytes.stderrLines);
      EXPECT_EQ(0u, bytes.lines) << "no line as cells";
    }
    for (const tagsift::LineForm form : {tagsift::LineForm::kSdf, tagsift::LineForm::kCdf}) {
      BytesSink sink;
      tagsift::Template classic;
      // Compares the code instead of asking for ok(), so that a template read with warnings would
      // still do.
      ASSERT_TRUE(
          tagsift::ReadTemplateFile(File("bom.txt"), &classic, {.classicSettings = true}).code !=
          tagsift::StatusCode::kNoColumn);
      tagsift::Summary summary;
      tagsift::Extract(classic, sources, settings, {form}, sink, &summary);
      EXPECT_EQ(12005u, summary.lines);
      // Every line end is CR LF, the one in a value too (as the classic line writes it).
      size_t ends = 0, bare = 0;
      for (size_t at = sink.bytes.find('\n'); at != std::string::npos;
           at = sink.bytes.find('\n', at + 1)) {
        // `ends` counts the line feeds and `bare` those without a carriage return before them; one
        // at the very start has nothing before it and counts as bare.
        ++ends;
        if (at == 0 || sink.bytes[at - 1] != '\r') ++bare;
      }
      // One more than the 12,005 lines: the line feed inside "=no part\nnumber" counts too.
      EXPECT_EQ(12006u, ends);
      EXPECT_EQ(0u, bare) << int(form);
      // The fixed form pads PART_NO to 10 and DESC to 20 characters and sets QTY 4 wide with 1
      // decimal; the other form quotes the texts and puts commas between. In both, 1.25 becomes "
      // 1.2".
      EXPECT_NE(std::string::npos, sink.bytes.find(form == tagsift::LineForm::kCdf
                                                       ? "'V-1','Gate; DN50', 1.2\r\n"
                                                       : "V-1       Gate; DN50           1.2\r\n"));
    }
  }
}

// A template file as the program reads it: a file that cannot be opened, and one that names no
// tag, whose warnings are still there to show; C:DELIM belongs to the classic forms only.
TEST_F(ApiTest, TemplateFileAsTheProgramReadsIt) {
  tagsift::Template tmpl;
  tagsift::Status status = tagsift::ReadTemplateFile(File("none.txt"), &tmpl);
  EXPECT_EQ(tagsift::StatusCode::kTemplateFile, status.code);
  // Only the start is compared, because the reason that follows the colon comes from the system. A
  // result of 0 from find means that the text begins so.
  EXPECT_EQ(0u, status.text.find("cannot open template " + File("none.txt") + ": ")) << status.text;
  ASSERT_TRUE(WriteFileContent(File("bl.txt"), "BL:NAME C008000\r\nPART_NO\r\n"));
  status = tagsift::ReadTemplateFile(File("bl.txt"), &tmpl);
  EXPECT_EQ(tagsift::StatusCode::kNoColumn, status.code);
  ASSERT_EQ(1u, tmpl.warnings().size());
  EXPECT_EQ(2, tmpl.warnings()[0].line);
  ASSERT_TRUE(WriteFileContent(File("delim.txt"), "C:DELIM ;\r\nPART_NO C010000\r\n"));
  // Without the classic settings the C:DELIM line is a warning and the template still reads as ok.
  // The warning of the read before is gone, so the count is 1 and not 2.
  EXPECT_TRUE(tagsift::ReadTemplateFile(File("delim.txt"), &tmpl).ok());
  EXPECT_EQ(1u, tmpl.warnings().size());
  EXPECT_TRUE(tagsift::ReadTemplateFile(File("delim.txt"), &tmpl, {.classicSettings = true}).ok());
  EXPECT_TRUE(tmpl.warnings().empty());
}

// The output named in the settings is found among the drawings: nothing is read.
TEST_F(ApiTest, OutputAmongTheDrawingsIsNotRead) {
  const tagsift::Source sources[] = {tagsift::Source::Path(File("archive"))};
  tagsift::Settings settings;
  // A drawing in the middle of the search, so that there are drawings before it to be read and
  // others after it that must not be.
  settings.output = File("archive/sub/cut.dwg");
  RecordingSink sink;
  const tagsift::Status status = tagsift::Extract(Read(kBomTemplate), sources, settings, sink);
  EXPECT_EQ(tagsift::StatusCode::kOutput, status.code);
  EXPECT_TRUE(status.fatal());
  EXPECT_EQ("the output " + settings.output + " is the drawing " + settings.output, status.text);
  // The drawings found before it are read as they are found; it is not, nor any after it.
  EXPECT_GT(sink.lines, 0u);
  EXPECT_TRUE(std::none_of(sink.events.begin(), sink.events.end(), [&](const std::string& event) {
    return event.starts_with("found") || event.find("cut.dwg") != std::string::npos ||
           event.find("czech.dwg") != std::string::npos ||
           event.find("damaged.dwg") != std::string::npos;
  }));
  settings.output = File("out.csv");  // not there yet
  // The sink still holds the events of the first run, so this check looks at the status alone.
  EXPECT_EQ(tagsift::StatusCode::kDrawingSkipped,
            tagsift::Extract(Read(kBomTemplate), sources, settings, sink).code);
}

// The template is good and there are no sources, so the code page is the one thing left to refuse.
// This happens before the sink is called.
TEST_F(ApiTest, UnknownCodepageIsASettingError) {
  tagsift::Settings settings;
  settings.codepage = "ebcdic";
  RecordingSink sink;
  const tagsift::Status status = tagsift::Extract(Read(kBomTemplate), {}, settings, sink);
  EXPECT_EQ(tagsift::StatusCode::kSetting, status.code);
  EXPECT_TRUE(status.fatal());
  EXPECT_TRUE(sink.events.empty());
}

// Builds one inventory through the library and compares it with several runs of the program: its
// summary, its three forms on standard output and in a file, its messages and its starter
// template.
TEST_F(ApiTest, InventoryAndStarterTemplateAreThoseOfTheProgram) {
  tagsift::TagInventory inventory;
  RecordingSink sink;
  const tagsift::Source sources[] = {tagsift::Source::Path(File("archive"))};
  tagsift::Summary summary;
  const tagsift::Status status = tagsift::Inventory(sources, {}, &inventory, &sink, &summary);
  EXPECT_EQ(tagsift::StatusCode::kDrawingSkipped, status.code);
  // The summary line, but for the time it took.
  const std::vector<std::string> said = SplitLines(Run({"--tags", File("archive")}).standardError);
  ASSERT_FALSE(said.empty());
  const std::string summaryLine = "tagsift: " + tagsift::SummaryText(summary);
  // Both texts are cut at their last ", ", which comes just before the seconds, as these differ
  // from run to run.
  EXPECT_EQ(said.back().substr(0, said.back().rfind(", ")),
            summaryLine.substr(0, summaryLine.rfind(", ")));
  EXPECT_NE(std::string::npos, summaryLine.find("12,0")) << summaryLine;
  // An inventory gives the sink its reports but no lines.
  EXPECT_EQ(0u, sink.lines);
  const struct {
    tagsift::InventoryForm form;
    const char* name;
  } forms[] = {{tagsift::InventoryForm::kTable, "table"},
               {tagsift::InventoryForm::kCsv, "csv"},
               {tagsift::InventoryForm::kJsonl, "jsonl"}};
  for (const auto& f : forms) {
    const ProgramResult program = Run({"--tags", "-q", "-f", f.name, File("archive")});
    EXPECT_EQ(1, program.status);
    // On standard output the program leaves out the byte order mark, hence bom = false here; in
    // the file written next it keeps the default of the library.
    EXPECT_EQ(program.standardOutput, inventory.Text(f.form, {.bom = false})) << f.name;
    Run({"--tags", "-q", "-f", f.name, "-o", "out", File("archive")});
    EXPECT_EQ(ReadFileContent(File("out")), inventory.Text(f.form)) << f.name;
    EXPECT_EQ(SplitLines(program.standardError), sink.stderrLines) << f.name;
  }
  const ProgramResult starter = Run({"--tags", "-q", "--starter-template", "-", File("archive")});
  EXPECT_EQ(starter.standardOutput, tagsift::StarterTemplate(inventory));

  // PUMP has PART_NO, DESC, QTY and OTHER; VALVE has PART_NO, QTY and DESC. The ASSERT guards the
  // rows indexed below.
  ASSERT_EQ(7u, inventory.rows().size());
  const tagsift::InventoryRow& first = inventory.rows()[0];
  EXPECT_EQ("PUMP", first.block);
  EXPECT_EQ("PART_NO", first.tag);
  // P-100 in Plant A, one in czech.dwg and P-7 in damaged.dwg. P-8 lies behind the damage and is
  // not counted.
  EXPECT_EQ(3u, first.insertions);
  EXPECT_EQ(3u, first.drawings);
  EXPECT_EQ("P-100", first.sample);
  EXPECT_EQ("DESC", inventory.rows()[1].tag);
  EXPECT_EQ("Pump, \"big\" \xC3\x98", inventory.rows()[1].sample);  // cp850's Ø as UTF-8
  EXPECT_FALSE(inventory.rows()[1].numeric);
  EXPECT_EQ("QTY", inventory.rows()[2].tag);
  EXPECT_FALSE(inventory.rows()[2].numeric);  // the Central European drawing's is no number
}

// Blocks are chosen whatever their case: "valve" finds VALVE. OTHER occurs on PUMP alone, so it
// stays out, and a name that matches no block gives an empty text, not an error.
TEST_F(ApiTest, StarterTemplateOfChosenBlocks) {
  tagsift::TagInventory inventory;
  const tagsift::Source sources[] = {tagsift::Source::Path(File("archive/Plant A.dwg"))};
  ASSERT_TRUE(tagsift::Inventory(sources, {}, &inventory).ok());
  const std::string valve = tagsift::StarterTemplate(inventory, {"valve"});
  EXPECT_EQ(Run({"--tags", "-q", "--starter-template", "-", "--block", "valve",
                 File("archive/Plant A.dwg")})
                .standardOutput,
            valve);
  EXPECT_NE(std::string::npos, valve.find("PART_NO C"));
  EXPECT_EQ(std::string::npos, valve.find("OTHER"));
  EXPECT_EQ("", tagsift::StarterTemplate(inventory, {"NOSUCH"}));
  // A template read from the starter template extracts the archive.
  tagsift::Template tmpl;
  ASSERT_TRUE(tagsift::ReadTemplate(valve, &tmpl).ok());
  RecordingSink sink;
  // The same drawing ends with kNotANumber under kBomTemplate, whose QTY is a number column; the
  // starter template raises no such warning.
  EXPECT_TRUE(tagsift::Extract(tmpl, sources, {}, sink).ok());
  // The template came from VALVE but holds tags, not the block's name, so the PUMP insertion with
  // the same tags gives a line too: 1 + 2.
  EXPECT_EQ(3u, sink.lines);
}

}  // namespace

namespace {

// The real drawings, read from their folder and as bytes in memory, give the program's tag
// inventory and, through the starter template made of it, the program's extract.
TEST(ApiRealDrawingsTest, FromTheFolderAndFromMemoryAsTheProgramReadsThem) {
  const std::string folder = RealDrawingsFolder();
  std::error_code error;
  std::vector<std::string> names;
  // With the error code the iterator does not throw for a folder that is missing; it is then at
  // its end, no names are found, and the test is skipped below.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    std::string lower = name;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of non-ASCII names can be.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Takes the extension in either case and passes over names that begin with a dot.
    if (name[0] != '.' && lower.size() > 4 && lower.ends_with(".dwg")) names.push_back(name);
  }
  if (error || names.empty()) GTEST_SKIP() << "no real drawings in " << folder;
  // A folder is listed in no certain order, while sources in memory are taken in the order given.
  // Sorted, they follow the order in which the program reads the folder, without which the outputs
  // could not match.
  std::sort(names.begin(), names.end());
  std::vector<std::string> contents;
  for (const std::string& name : names) contents.push_back(ReadFileContent(folder + "/" + name));
  std::vector<tagsift::Source> inMemory;
  for (size_t i = 0; i < names.size(); ++i) {
    inMemory.push_back(tagsift::Source::Bytes(folder + "/" + names[i], contents[i]));
  }
  const tagsift::Source fromFolder[] = {tagsift::Source::Path(folder)};

  tagsift::TagInventory folderTags, memoryTags;
  // Asks that the run is not fatal, instead of ok, because real drawings may be damaged or of
  // another version and still give an inventory.
  ASSERT_FALSE(tagsift::Inventory(fromFolder, {}, &folderTags).fatal());
  ASSERT_FALSE(tagsift::Inventory(inMemory, {}, &memoryTags).fatal());
  const ProgramResult tags = RunTagsiftBinary({"--tags", "-q", "-f", "jsonl", folder}, ".");
  EXPECT_EQ(tags.standardOutput, folderTags.Text(tagsift::InventoryForm::kJsonl));
  EXPECT_EQ(tags.standardOutput, memoryTags.Text(tagsift::InventoryForm::kJsonl));

  const std::string starter = tagsift::StarterTemplate(folderTags);
  // Comes after the inventories have been compared, so a folder of drawings without attributes
  // still has that much tested.
  if (starter.empty()) GTEST_SKIP() << "no attributes in " << folder;
  ScratchDirectory scratch;
  ASSERT_TRUE(WriteFileContent(JoinPath(scratch.path, "t.txt"), starter));
  const ProgramResult program =
      RunTagsiftBinary({"-q", "-f", "jsonl", "-t", "t.txt", folder}, scratch.path);
  tagsift::Template tmpl;
  ASSERT_TRUE(tagsift::ReadTemplate(starter, &tmpl).ok());
  for (std::span<const tagsift::Source> sources :
       {std::span<const tagsift::Source>(fromFolder), std::span<const tagsift::Source>(inMemory)}) {
    std::string bytes;
    tagsift::FormattingSink sink(tagsift::Formatter::Jsonl(tmpl), [&](std::string_view piece) {
      bytes.append(piece);
      return true;
    });
    tagsift::Settings settings;
    // The program is run without -j, so its output must match whatever number of jobs it takes by
    // itself.
    settings.jobs = 4;
    EXPECT_FALSE(tagsift::Extract(tmpl, sources, settings, sink).fatal());
    EXPECT_FALSE(bytes.empty());
    // The number of sources in the failure's text tells the runs apart: the folder is 1 source,
    // the drawings in memory are one each.
    EXPECT_TRUE(bytes == program.standardOutput) << sources.size();
  }
}

// Every code has a name of its own, the one both bindings derive theirs from.
TEST(ApiNamesTest, EveryCodeHasANameOfItsOwn) {
  std::vector<std::string> names;
  // The loop ends at kNextSheet, so a code placed after it in the enumeration is not tested until
  // this bound is moved.
  for (int code = 0; code <= int(tagsift::StatusCode::kNextSheet); ++code) {
    names.push_back(tagsift::Name(tagsift::StatusCode(code)));
    EXPECT_NE("unknown", names.back()) << code;
  }
  // adjacent_find sees equal names only when they stand side by side, hence the sort.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
  // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
  EXPECT_STREQ("notANumber", tagsift::Name(tagsift::StatusCode::kNotANumber));
  EXPECT_STREQ("warn", tagsift::Name(tagsift::Severity::kWarn));
  EXPECT_STREQ("damaged", tagsift::Name(tagsift::DrawingState::kDamaged));
}

TEST(ApiSummaryTest, TheSummaryShowsSkippedDrawingsOnlyWhenThereAreAny) {
  tagsift::Summary summary;
  summary.found = 1204;
  summary.lines = 3918;
  summary.damaged = 2;
  summary.unreadable = 1;
  summary.seconds = 0.412;
  // The number of drawings and lines is shown even when 0, the other counts when there are any.
  // Thousands are set off by commas, and the seconds have two decimals: 0.412 becomes 0.41.
  EXPECT_EQ(tagsift::SummaryText(summary),
            "1,204 drawings, 3,918 lines, 2 damaged, 1 unreadable, 0.41 s");
  summary = tagsift::Summary{};
  EXPECT_EQ(tagsift::SummaryText(summary), "0 drawings, 0 lines, 0.00 s");
  // A count of 1 takes the singular: "1 drawing, 1 line".
  summary.found = 1;
  summary.lines = 1;
  summary.otherVersion = 1;
  summary.seconds = 12;
  EXPECT_EQ(tagsift::SummaryText(summary), "1 drawing, 1 line, 1 other version, 12.00 s");
  // The counts set above stay, so the 1 of `lines` is now shown as "1 insertion" and the other
  // version is still listed.
  summary.countsInsertions = true;  // the tag inventory
  summary.notDrawing = 3;
  summary.seconds = 1;
  EXPECT_EQ(tagsift::SummaryText(summary),
            "1 drawing, 1 insertion, 1 other version, 3 not a drawing, 1.00 s");
}

}  // namespace
