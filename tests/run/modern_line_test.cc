// The modern command line through the built binary, on a scratch archive as a file share keeps
// one: nested folders with spaces, mixed case, .BAK copies, long and non-ASCII names, and a
// damaged, an empty, an unreadable and an other-version drawing. The csv and jsonl extracts are
// read back by a CSV and a JSON reader.
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/version.h"
#include "drawing_writer/drawing_writer.h"
#include "run/whole_program_test.h"
#include "support/parse_back.h"

namespace {

/// One insertion's attributes, as (tag, value) pairs.
using Attributes = std::vector<std::pair<std::string, std::string>>;

/// A drawing with the blocks PUMP and VALVE and the layers 0 and PIPES; one insertion of PUMP at
/// (x, 2.5) per entry of `insertions`.
Drawing PartsDrawing(const std::vector<Attributes>& insertions, double x = 12.5) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PUMP");
  AddBlockRecord(&drawing, "VALVE");
  AddLayerRecord(&drawing, "0");
  AddLayerRecord(&drawing, "PIPES");
  // An insertion is written as INSERT, its ATTRIBs, then SEQEND, so the attributes stand between
  // the insertion they belong to and its end mark. The 0 picks PUMP, the block record added first;
  // adding another block before it would change the BL:NAME the tests expect.
  for (const Attributes& attributes : insertions) {
    AddInsert(&drawing, 0, x, 2.5, true);
    for (const auto& [tag, value] : attributes) AddAttrib(&drawing, tag, value);
    AddSeqend(&drawing);
    // Moves the next insertion one unit on, so that lines of one drawing differ in BL:X: from the
    // default 12.5 they read 12.50, 13.50 and so on.
    x += 1;
  }
  return drawing;
}

// Tests through this fixture write their drawings and templates into the scratch folder with the
// helpers below, then run the built binary there and compare exit status, both streams and the
// files left behind.
class ModernLineTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    ASSERT_TRUE(WriteFileContent(File("bom template"),
                                 "BL:DWGNAME C008000\r\nBL:PATH C010000\r\nBL:NAME C008000\r\n"
                                 "BL:X N009002\r\nPart_No C010000\r\nDesc C010000\r\n"
                                 "QTY N004000\r\n"));
  }

  void Folder(const std::string& path) {
    std::error_code failed;
    // The error_code overload reports a failure here instead of throwing, and a folder that
    // already exists is no failure, so drawings can share one. A failed ASSERT leaves this helper
    // only; the calling test goes on.
    std::filesystem::create_directories(File(path), failed);
    ASSERT_FALSE(failed) << path;
  }
  // Inside the class this method's name hides the type of the same name, so the fixture and its
  // tests must write ::Drawing for the type. The parent folder is made first; for a bare name such
  // as plan.dwg the parent is empty and the scratch folder itself is meant.
  void Drawing(const std::string& path, const ::Drawing& drawing) {
    Folder(std::filesystem::path(path).parent_path().string());
    ASSERT_TRUE(WriteDrawingFile(File(path), drawing)) << path;
  }
  void Part(const std::string& path, const std::string& partNo, const std::string& desc = "",
            const std::string& qty = "1") {
    // One insertion, hence one line in an extract. An omitted description is still written as an
    // empty attribute, so the DESC tag is present and matches the template.
    Drawing(path, PartsDrawing({{{"PART_NO", partNo}, {"DESC", desc}, {"QTY", qty}}}));
  }

  /// The archive of the tests, with the good drawings only.
  void GoodArchive() {
    // The description is in DOS code page bytes: 9D, F1 and F8 must come back as Ø, ± and ° in
    // UTF-8. The literal is split because a hex escape takes in the hex digits that follow:
    // "\x9D25" would be read as one number. The inch mark and the comma make the CSV field need
    // quoting.
    Part("archive/Building A/Floor 1.dwg", "P-100",
         "Valve, 12\" \x9D"
         "25 \xF1"
         "0.1\xF8",
         "4");
    // Must stay out of the extract: a backup copy that was read would show up as a further line
    // with "P-100 old". Z.DWG below checks the opposite, that an extension in capitals does count.
    Part("archive/Building A/Floor 1.BAK", "P-100 old");
    Part("archive/Building A/annex/Z.DWG", "Z-1");
    // Puts a comma and non-ASCII letters into the path and a line break into a value, which a CSV
    // field must quote and a JSON text must escape. The quantity 12.75 tests rounding to the
    // template's zero decimals.
    Part("archive/building b/Ærø plan with a rather long name, 2 lines.dwg", "two\nlines",
         "a;b 'c'", "12.75");
    // A folder whose name starts with a dot is passed over in the search, so "hidden" must not
    // appear in an extract of the archive.
    Folder("archive/.snapshots");
    Part("archive/.snapshots/Floor 1.dwg", "hidden");
    ASSERT_TRUE(WriteFileContent(File("archive/Building A/notes.txt"), "not a drawing"));
  }

  /// The drawings that are skipped, in archive/building b.
  void BadDrawings() {
    ::Drawing damaged = PartsDrawing({{{"PART_NO", "lost"}}});
    // Cuts the file off inside its header, so it is reported as damaged rather than as empty or as
    // a foreign version. The three bad files each take a different path to being skipped.
    damaged.truncateTo = 40;
    Drawing("archive/building b/damaged.dwg", damaged);
    ASSERT_TRUE(WriteFileContent(File("archive/building b/empty.dwg"), ""));
    ::Drawing newer = PartsDrawing({{{"PART_NO", "newer"}}});
    newer.versionString = "AC1015";
    Drawing("archive/building b/newer.dwg", newer);
  }

  std::vector<std::vector<std::string>> Csv(const std::string& text) {
    bool valid = false;
    auto rows = ParseCsv(text, &valid);
    // EXPECT rather than ASSERT, because a method that returns a value cannot be left by a fatal
    // failure; the rows are returned even when the text was malformed.
    EXPECT_TRUE(valid) << text;
    return rows;
  }
};

const std::string kBom = "\xEF\xBB\xBF";
// The summary ends with the elapsed time, which differs from run to run, so tests compare its
// start and this ending but not the figure between them.
const std::string kSummaryEnd = " s\n";

TEST_F(ModernLineTest, CsvOfAnArchiveIsReadBackWholeInFolderOrder) {
  GoodArchive();
  // The output's folder is not made on the user's behalf: the run fails and leaves no trace of it.
  // The same command succeeds below once the folder exists.
  ProgramResult result = Run({"-t", "bom template", "-o", "out/bom.csv", "archive"});
  EXPECT_EQ(result.status, 2);  // the folder does not exist yet
  EXPECT_EQ(result.standardError,
            "tagsift: cannot create out/bom.csv: No such file or directory\n");
  EXPECT_FALSE(PathExists(File("out")));

  Folder("out");
  result = Run({"-t", "bom template", "-o", "out/bom.csv", "archive"});
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  const std::string csv = ReadFileContent(File("out/bom.csv"));
  ASSERT_EQ(csv.substr(0, 3), kBom);
  // The three bytes of the byte order mark are cut off first; otherwise they would become part of
  // the first header cell, and BL:DWGNAME would not match.
  const auto rows = Csv(csv.substr(3));
  const std::vector<std::vector<std::string>> expected = {
      {"BL:DWGNAME", "BL:PATH", "BL:NAME", "BL:X", "Part_No", "Desc", "QTY"},
      {"Floor 1", HostSeparated("archive/Building A/Floor 1.dwg"), "PUMP", "12.50", "P-100",
       "Valve, 12\" Ø25 ±0.1°", "4"},
      {"Z", HostSeparated("archive/Building A/annex/Z.DWG"), "PUMP", "12.50", "Z-1", "", "1"},
      {"Ærø plan with a rather long name, 2 lines",
       HostSeparated("archive/building b/Ærø plan with a rather long name, 2 lines.dwg"), "PUMP",
       "12.50", "two\nlines", "a;b 'c'", "13"},
  };
  EXPECT_EQ(rows, expected);
  // rfind with position 0 tests whether the text starts with this. Three drawings are counted, so
  // the .BAK copy, the dot folder and notes.txt add nothing to the total.
  EXPECT_EQ(result.standardError.rfind("tagsift: 3 drawings, 3 lines, ", 0), 0u)
      << result.standardError;
  // The error stream is captured here and is not a terminal, so no carriage return of a progress
  // line may get into it.
  EXPECT_EQ(result.standardError.find('\r'), std::string::npos);  // no progress line
  EXPECT_EQ(std::filesystem::directory_iterator(File("out"))->path().filename(), "bom.csv");
}

TEST_F(ModernLineTest, JsonLinesHoldNumbersAsNumbersAndTextsAsValidUtf8) {
  GoodArchive();
  ProgramResult result = Run({"-q", "-f", "jsonl", "-t", "bom template", "archive/building b",
                              "archive/Building A/Floor 1.dwg"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError, "");
  std::vector<std::map<std::string, JsonValue>> objects;
  size_t start = 0;
  // One object a line: the text is cut at each line feed, and each piece must parse by itself. The
  // value "two\nlines" would break this if its line feed were written raw instead of escaped.
  for (size_t end; (end = result.standardOutput.find('\n', start)) != std::string::npos;
       start = end + 1) {
    bool valid = false;
    objects.push_back(ParseJsonObject(result.standardOutput.substr(start, end - start), &valid));
    EXPECT_TRUE(valid) << result.standardOutput.substr(start, end - start);
  }
  // Holds only if the last object also ended in a line feed; an unfinished tail would leave start
  // short of the end.
  EXPECT_EQ(start, result.standardOutput.size());
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["BL:PATH"].text,
            HostSeparated("archive/building b/Ærø plan with a rather long name, 2 lines.dwg"));
  EXPECT_EQ(objects[0]["Part_No"].text, "two\nlines");
  EXPECT_EQ(objects[0]["QTY"].kind, JsonValue::kNumber);
  EXPECT_EQ(objects[0]["QTY"].text, "13");
  EXPECT_EQ(objects[0]["BL:X"].kind, JsonValue::kNumber);
  // The reader keeps a number's text, so the two decimals of N009002 can be checked and not just
  // the value. The objects come in the order of the arguments: building b first, then the single
  // file.
  EXPECT_EQ(objects[0]["BL:X"].text, "12.50");
  EXPECT_EQ(objects[1]["Desc"].text, "Valve, 12\" Ø25 ±0.1°");
  EXPECT_EQ(objects[1]["BL:DWGNAME"].kind, JsonValue::kString);
  EXPECT_EQ(objects[1]["BL:DWGNAME"].text, "Floor 1");
}

TEST_F(ModernLineTest, EveryDrawingSkippedAndEveryUselessLineIsReported) {
  GoodArchive();
  BadDrawings();
  // Of the four template lines, 1 and 4 are dropped with a warning, 2 matches and 3 is valid but
  // matches nothing. The extract therefore has the columns PART_NO and PARTNO, the second one
  // empty.
  ASSERT_TRUE(
      WriteFileContent(File("typo.txt"), "BL:NAM C008000\nPART_NO C010000\nPARTNO C010000\nQTY\n"));
  // Neither "missing" nor "empty folder" exists, so both give a warning. The status is 1, not 2:
  // the one good drawing's line is still written. The summary counts four drawings, the good one
  // and the three skipped.
  ProgramResult result =
      Run({"-t", "typo.txt", "-o", "bom.csv", "archive/building b", "missing", "empty folder"});
  EXPECT_EQ(result.status, 1);
  const std::string prefix = "tagsift: ";
  const std::string expected =
      "tagsift: warning: typo.txt:1: unknown block field BL:NAM; line ignored\n"
      "tagsift: warning: typo.txt:4: tag QTY has no field code (as C010000 or N005000); line "
      "ignored\n"
      // The drawings are read as they are found: a PATH's warning comes after those before it.
      "tagsift: archive/building b/damaged.dwg: damaged drawing header; skipped\n"
      "tagsift: archive/building b/empty.dwg: an empty file; skipped\n"
      "tagsift: archive/building b/newer.dwg: a drawing of version AC1015: later version, not "
      "read; skipped\n"
      "tagsift: warning: missing: No such file or directory\n"
      "tagsift: warning: empty folder: No such file or directory\n"
      "tagsift: warning: typo.txt:3: tag PARTNO matched no attribute in any drawing\n"
      "tagsift: 4 drawings, 1 line, 1 damaged, 1 other version, 1 not a drawing, ";
  EXPECT_EQ(result.standardError.substr(0, expected.size()), expected);
  EXPECT_EQ(result.standardError.substr(result.standardError.size() - kSummaryEnd.size()),
            kSummaryEnd);
  EXPECT_EQ(Csv(ReadFileContent(File("bom.csv")).substr(3)),
            (std::vector<std::vector<std::string>>{{"PART_NO", "PARTNO"}, {"two\nlines", ""}}));
}

TEST_F(ModernLineTest, ExitStatusesOfRunsThatGiveNothing) {
  Part("plan.dwg", "P-1");
  Folder("empty");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;  // the start of the error stream
  };
  // Status 2 stands for a run that was refused or could not write, 1 for one that went through but
  // has something to report. The ./plan.dwg case finds the drawing by way of the folder ".", so
  // the output must be recognised as the same file although the two paths are spelt differently.
  const Case cases[] = {
      {{"-q", "-t", "TAGS.TXT", "plan.dwg"},
       1,
       "tagsift: warning: TAGS.TXT:2: tag TAG matched no attribute in any drawing\n"
       "tagsift: warning: no line written: no insertion has an attribute with a tag of the "
       "template\n"},
      {{"-q", "-t", "bom template", "empty"},
       1,
       "tagsift: warning: empty: no drawing (.dwg) in this folder\n"},
      {{"-t", "none.txt", "plan.dwg"},
       2,
       "tagsift: cannot open template none.txt: No such file or directory\n"},
      {{"-t", "BLOCKS.TXT", "plan.dwg"},
       2,
       "tagsift: template BLOCKS.TXT names no attribute tag, so no line could be written\n"},
      {{"-t", "bom template", "-f", "xml", "plan.dwg"},
       2,
       "tagsift: unknown format 'xml' (csv, jsonl, xlsx, sdf or cdf)\n"
       "Try 'tagsift --help' for more information.\n"},
      {{"-t", "bom template", "-o", "bom template", "plan.dwg"},
       2,
       "tagsift: the output bom template is the template; nothing written\n"},
      {{"-t", "bom template", "-o", "./plan.dwg", "."},
       2,
       "tagsift: the output ./plan.dwg is the drawing plan.dwg; nothing written\n"},
      {{"-t", "bom template", "-o", "empty", "plan.dwg"},
       2,
       "tagsift: cannot create empty: Is a directory\n"},
  };
  const std::string planBefore = ReadFileContent(File("plan.dwg"));
  for (const Case& c : cases) {
    // Takes the third argument from the end, so a case needs at least three arguments; with fewer,
    // the unsigned subtraction would wrap round to a huge index.
    SCOPED_TRACE(c.arguments[c.arguments.size() - 3]);
    ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.standardError.substr(0, c.error.size()), c.error);
    // A refused run must leave standard output empty. Runs with status 1 are not held to this.
    if (c.status == 2) {
      EXPECT_EQ(result.standardOutput, "");
    }
  }
  // One case names this drawing as its output; the bytes must be the same after the whole table
  // has run.
  EXPECT_EQ(ReadFileContent(File("plan.dwg")), planBefore);
}

TEST_F(ModernLineTest, AnOutputThatCannotBeWrittenLeavesTheOldFile) {
  Part("plan.dwg", "P-1");
  ASSERT_TRUE(WriteFileContent(File("bom.csv"), "the good one\n"));
  // /dev/full accepts being opened but fails a write with "No space left on device", which gives a
  // full disk without filling one.
  ASSERT_EQ(symlink("/dev/full", File("full.csv").c_str()), 0);
  ProgramResult result = Run({"-q", "-t", "bom template", "-o", "full.csv", "plan.dwg"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardError,
            "tagsift: cannot write full.csv: No space left on device; nothing written\n");
  // A disk that fills up under a new file: the old file stays as it was, the new one goes.
  std::vector<Attributes> insertions(300, Attributes{{"PART_NO", "P-1"}, {"DESC", "some text"}});
  // Big enough to pass the limit set below: a line such as big,big.dwg,PUMP,12.50,P-1,some text,
  // takes about 38 bytes, so 300 of them make some 11,400 bytes against 8192.
  Drawing("big.dwg", PartsDrawing(insertions));
  ProgramResult full = RunInChildProcess(scratch.path, [&] {
    // Passing the file size limit raises SIGXFSZ, which by default kills the process. An ignored
    // signal stays ignored across exec, so the write fails with "File too large" instead and
    // tagsift can report it. Both settings are made in the child, so the test process keeps its
    // own.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    execl(TagsiftBinary(), TagsiftBinary(), "-q", "-t", "bom template", "-o", "bom.csv", "big.dwg",
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit ends the child at once, without running the exit
    // handlers it inherited from the test process.
    _exit(127);
  });
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.standardError, "tagsift: cannot write bom.csv: File too large; nothing written\n");
  EXPECT_EQ(ReadFileContent(File("bom.csv")), "the good one\n");
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path)) {
    // bom.csv itself does not contain ".bom.csv" with the leading dot, so this finds only a
    // leftover temporary file named after the output.
    EXPECT_EQ(entry.path().filename().string().find(".bom.csv"), std::string::npos);
  }
}

TEST_F(ModernLineTest, AClosedPipeOnStandardOutputEndsTheRun) {
  for (int index = 0; index < 20; ++index) Part("archive/d" + std::to_string(index) + ".dwg", "P");
  ProgramResult result = RunInChildProcess(scratch.path, [&] {
    int ends[2];
    if (pipe(ends) != 0) _exit(126);
    // The reading end is closed before the program starts, so writing to the pipe fails from the
    // first byte and the result does not depend on timing. The run must end by its own report with
    // status 2, not be killed by SIGPIPE.
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    execl(TagsiftBinary(), TagsiftBinary(), "-q", "-t", "bom template", "archive",
          static_cast<char*>(nullptr));
    _exit(127);
  });
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardError, "tagsift: cannot write standard output: Broken pipe\n");
}

TEST_F(ModernLineTest, SdfAndCdfAreTheClassicLinesOfTheSameDrawings) {
  Part("PLAN.DWG", "P-100", "Valve, 12\"", "4");
  Part("WORK/A.DWG", "A-1");
  ASSERT_TRUE(WriteFileContent(File("BOM.TXT"),
                               "BL:NAME C008000\r\nBL:X N009002\r\nPART_NO C010000\r\n"
                               "DESC C012000\r\nQTY N004000\r\nC:DELIM ;\r\n"));
  for (const char* form : {"SDF", "CDF"}) {
    SCOPED_TRACE(form);
    // The classic line names the drawings as PLAN and WORK\*, the modern one as PLAN.DWG and the
    // folder WORK. Both must reach the same two drawings in the same order, because the outputs
    // are compared byte for byte. The classic run adds .TXT to the output name CLASSIC.
    ProgramResult classic = Run({"PLAN;WORK\\*", "BOM.TXT", form, "CLASSIC"});
    ASSERT_EQ(classic.status, 0);
    ProgramResult modern =
        Run({"-q", "-t", "BOM.TXT", "-f", form, "-o", "modern.txt", "PLAN.DWG", "WORK"});
    EXPECT_EQ(modern.status, 0) << modern.standardError;
    EXPECT_EQ(modern.standardError, "");
    EXPECT_EQ(ReadFileContent(File("modern.txt")), ReadFileContent(File("CLASSIC.TXT")));
  }
}

TEST_F(ModernLineTest, HelpAndVersionGoToStandardOutputWithoutTitle) {
  ProgramResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.standardOutput.rfind("Usage: tagsift [OPTIONS] -t TEMPLATE PATH...\n", 0), 0u);
  EXPECT_EQ(help.standardError, "");
  ProgramResult version = Run({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.standardOutput, "tagsift " TAGSIFT_VERSION "\nLicence: Apache-2.0\n");
  ProgramResult usage = Run({"-t"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.standardOutput, "");
  EXPECT_EQ(usage.standardError,
            "tagsift: option -t needs a value\nTry 'tagsift --help' for more information.\n");
}

TEST_F(ModernLineTest, PerFolderRunsConcatenatedUnderOneHeaderEqualOneRun) {
  GoodArchive();
  BadDrawings();
  const std::vector<std::string> folders = {"archive/Building A", "archive/building b"};
  ProgramResult whole = Run({"-q", "-t", "bom template", "-o", "whole.csv", "archive"});
  ProgramResult header = Run({"-q", "-t", "bom template", "--header-only", "-o", "all.csv"});
  ASSERT_EQ(header.status, 0) << header.standardError;
  // Starts the joined text with the header and its byte order mark. The parts follow without
  // either, as the result must equal the single run exactly; a mark repeated in a part would break
  // the comparison.
  std::string joined = ReadFileContent(File("all.csv"));
  for (size_t index = 0; index < folders.size(); ++index) {
    const std::string part = "part-" + std::to_string(index) + ".csv";
    // The exit status is not checked here: the second folder holds the bad drawings, so its run
    // has something to report. The folders are listed in the order in which the whole run visits
    // them.
    Run({"-q", "--no-header", "-t", "bom template", "-o", part, folders[index]});
    joined += ReadFileContent(File(part));
  }
  EXPECT_EQ(whole.status, 1);
  EXPECT_EQ(joined, ReadFileContent(File("whole.csv")));
  EXPECT_EQ(Csv(joined.substr(3)).size(), 4u);
}

TEST_F(ModernLineTest, ADrawingThatCannotBeOpenedIsSkippedAndTheRunGoesOn) {
  Part("archive/a.dwg", "A");
  Part("archive/b.dwg", "B");
  Part("archive/c.dwg", "C");
  ASSERT_EQ(chmod(File("archive/b.dwg").c_str(), 0), 0);
  // Root reads any file: the run then goes as user nobody, in a tree open to everyone.
  namespace fs = std::filesystem;
  // User nobody falls under "others": it needs read for the drawings, execute to enter the folders
  // and start the program, and write to create out.csv in the scratch folder.
  const fs::perms open =
      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_all;
  std::error_code ignored;
  // Copied into the scratch tree because nobody may have no access to the folder the binary was
  // built in.
  fs::copy_file(TagsiftBinary(), File("tagsift"), ignored);
  // b.dwg is left out on purpose: it must keep the mode 0 set above, or there would be nothing to
  // skip.
  for (const char* path :
       {"", "archive", "archive/a.dwg", "archive/c.dwg", "tagsift", "bom template"}) {
    fs::permissions(File(path), open);
  }
  ProgramResult result = RunInChildProcess(scratch.path, [&] {
    // The order matters: groups first, then group id, then user id, since after setuid the process
    // may no longer change the other two. Status 125 marks a failure here, apart from 127 for a
    // failed execl, and turns into a skipped test below.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(125);
    }
    execl("./tagsift", "./tagsift", "-q", "-t", "bom template", "-o", "out.csv", "archive",
          static_cast<char*>(nullptr));
    _exit(127);
  });
  if (result.status == 125) GTEST_SKIP() << "root privileges cannot be dropped to user nobody";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardError,
            "tagsift: archive/b.dwg: cannot be opened (Permission denied); skipped\n");
  const auto rows = Csv(ReadFileContent(File("out.csv")).substr(3));
  ASSERT_EQ(rows.size(), 3u);
  // Column 4 is Part_No in the template. A and C stand in neighbouring rows, so the unreadable
  // drawing between them left no empty line.
  EXPECT_EQ(rows[1][4], "A");
  EXPECT_EQ(rows[2][4], "C");
}

}  // namespace

namespace {

TEST_F(ModernLineTest, AProgressLineOnlyOnATerminalClearedBeforeTheSummary) {
  Part("archive/a.dwg", "A");
  Part("archive/b.dwg", "B");
  for (const bool quiet : {false, true}) {
    // One job makes the progress text predictable; with more, another drawing could be done first
    // or more could have been found by then.
    std::vector<std::string> args = {TagsiftBinary(), "-j", "1",       "-t",
                                     "bom template",  "-o", "out.csv", "archive"};
    if (quiet) args.push_back("-q");
    TerminalProgram program;
    ASSERT_TRUE(StartOnTerminal(&program, args, scratch.path));
    EXPECT_EQ(WaitForExit(&program, 30000), 0) << program.screen;
    if (quiet) {
      EXPECT_EQ(program.screen, "");
      continue;
    }
    // The first drawing done is shown at once, read while the search goes on (one job: one
    // drawing found); the line is blanked out before the summary.
    const std::string progress = "\r1/1+ drawings, 1 line: archive/a.dwg";
    // The carriage return at the start of the progress text takes no column, hence the size less
    // one: 36 blanks for the 36 characters shown. The last return puts the cursor back at the left
    // edge for the summary.
    const std::string cleared = "\r" + std::string(progress.size() - 1, ' ') + "\r";
    const size_t shown = program.screen.find(progress);
    ASSERT_NE(shown, std::string::npos) << program.screen;
    const size_t clear = program.screen.find(cleared, shown);
    ASSERT_NE(clear, std::string::npos) << program.screen;
    // The summary has to follow the blanking directly: its position must equal the end of the
    // cleared text, with nothing printed in between.
    EXPECT_EQ(program.screen.find("tagsift: 2 drawings, 2 lines, ", clear), clear + cleared.size())
        << program.screen;
  }
}

}  // namespace

namespace {

TEST_F(ModernLineTest, AnyNumberOfJobsGivesTheSameExtractAndReports) {
  for (int index = 0; index < 40; ++index) {
    const std::string folder = "archive/f" + std::to_string(index % 5);
    std::vector<Attributes> insertions(
        static_cast<size_t>(index % 4 + 1),
        Attributes{{"PART_NO", "P-" + std::to_string(index)}, {"QTY", std::to_string(index)}});
    Drawing(folder + "/d" + std::to_string(index) + ".dwg", PartsDrawing(insertions, index));
  }
  ::Drawing damaged = PartsDrawing({{{"PART_NO", "lost"}}});
  damaged.truncateTo = 60;
  // Named twice in the runs below, directly and through the folder archive, so it must be read
  // once and counted once: 40 good drawings and this one make 41.
  Drawing("archive/f2/damaged.dwg", damaged);
  std::string firstCsv, firstError;
  for (const char* jobs : {"1", "3", "16"}) {
    SCOPED_TRACE(jobs);
    // The search's warnings come where they were met among the drawings, whatever the jobs.
    ProgramResult result =
        Run({"-j", jobs, "-t", "bom template", "archive/f2/damaged.dwg", "missing.dwg", "archive"});
    EXPECT_EQ(result.status, 1);
    // The summary's time is the run's own.
    const std::string error = result.standardError.substr(0, result.standardError.rfind(", "));
    // The run with one job comes first and sets the reference; those with 3 and 16 jobs must then
    // match it byte for byte.
    if (firstCsv.empty()) {
      firstCsv = result.standardOutput;
      firstError = error;
      EXPECT_EQ(Csv(firstCsv).size(), 101u);  // the header and 100 lines
      continue;
    }
    EXPECT_EQ(result.standardOutput, firstCsv);
    EXPECT_EQ(error, firstError);
  }
  EXPECT_EQ(firstError,
            "tagsift: archive/f2/damaged.dwg: damaged drawing header; skipped\n"
            "tagsift: warning: missing.dwg: No such file or directory\n"
            "tagsift: warning: archive/f2/damaged.dwg: the same file as archive/f2/damaged.dwg; "
            "read once\n"
            "tagsift: warning: bom template:6: tag DESC matched no attribute in any drawing\n"
            "tagsift: 41 drawings, 100 lines, 1 damaged");
}

}  // namespace
