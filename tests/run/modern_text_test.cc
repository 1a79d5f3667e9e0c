// The modern command line's text choices through the built binary: the csv delimiter, where the
// byte order mark goes, and PATHs read from list files and standard input. The csv is read back
// by a CSV reader.
#include <filesystem>

#include "drawing_writer/drawing_writer.h"
#include "run/whole_program_test.h"
#include "support/parse_back.h"

namespace {

// Three bytes long. The csv helpers drop exactly kBom.size() bytes before parsing, since a mark
// left in place would become part of the first header cell.
const std::string kBom = "\xEF\xBB\xBF";

/// A drawing with one PUMP insertion whose PART_NO is `partNo`.
Drawing PumpDrawing(const std::string& partNo) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PUMP");
  AddLayerRecord(&drawing, "0");
  AddInsert(&drawing, 0, 1.5, 2.5, true);
  // The attribute belongs to the insertion added just before it, and AddSeqend closes that
  // insertion's attributes, so the order of these calls matters.
  AddAttrib(&drawing, "PART_NO", partNo);
  AddSeqend(&drawing);
  return drawing;
}

// Holds the template that puts BL:DWGNAME in column 0 and PART_NO in column 1. Names() reads
// column 0 whatever it holds, so a test with another template gets that template's first field
// from it.
class ModernTextTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    ASSERT_TRUE(WriteFileContent(File("T.TXT"), "BL:DWGNAME C008000\r\nPART_NO C010000\r\n"));
  }
  void Pump(const std::string& path, const std::string& partNo) {
    // Makes the folders in between and accepts ones that exist already, so several drawings can go
    // into one folder in any order.
    std::filesystem::create_directories(std::filesystem::path(File(path)).parent_path());
    ASSERT_TRUE(WriteDrawingFile(File(path), PumpDrawing(partNo))) << path;
  }
  /// The first column (BL:DWGNAME) of each csv line after the header.
  std::vector<std::string> Names(const std::string& csv) {
    // Starts false, so only a parser that accepts the text can make the check below pass.
    bool valid = false;
    const auto rows = ParseCsv(csv, &valid);
    EXPECT_TRUE(valid) << csv;
    std::vector<std::string> names;
    // Row 0 is the header. A csv without rows gives an empty list, as the loop starts at 1, and
    // at() throws on a row without cells instead of reading past it.
    for (size_t row = 1; row < rows.size(); ++row) names.push_back(rows[row].at(0));
    return names;
  }
};

TEST_F(ModernTextTest, TheByteOrderMarkGoesIntoNamedFilesOnlyUnlessSaidAndTheDelimiterIsKept) {
  // The value holds a semicolon, a comma's neighbour in use as delimiter, and double quotes, so it
  // comes back whole only if the writer quotes the cell and doubles the quotes inside it.
  Pump("a.dwg", "P-1; 2, \"3\"");
  struct Case {
    std::vector<std::string> options;
    bool toFile;  // -o out.csv, else standard output
    bool bom;
    char delimiter;
    std::string header;  // the csv's first line, without the mark
  };
  // With no option a named file gets the mark and standard output does not. Of --bom and --no-bom
  // the later one counts. With --no-header even a named file goes without the mark, unless --bom
  // asks for it.
  const std::vector<Case> cases = {
      {{}, true, true, ',', "BL:DWGNAME,PART_NO"},
      {{}, false, false, ',', "BL:DWGNAME,PART_NO"},
      {{"--bom"}, false, true, ',', "BL:DWGNAME,PART_NO"},
      {{"--no-bom"}, true, false, ',', "BL:DWGNAME,PART_NO"},
      {{"--bom", "--no-bom"}, false, false, ',', "BL:DWGNAME,PART_NO"},
      {{"--delimiter", ";"}, true, true, ';', "BL:DWGNAME;PART_NO"},
      {{"--delimiter=tab"}, false, false, '\t', "BL:DWGNAME\tPART_NO"},
      {{"--no-header"}, true, false, ',', ""},
      {{"--no-header", "--bom", "--delimiter", "|"}, false, true, '|', ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"-q", "-t", "T.TXT"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    if (c.toFile) arguments.insert(arguments.end(), {"-o", "out.csv"});
    arguments.push_back("a.dwg");
    SCOPED_TRACE(testing::PrintToString(arguments));
    const ProgramResult result = Run(arguments);
    ASSERT_EQ(result.status, 0) << result.standardError;
    std::string csv = c.toFile ? ReadFileContent(File("out.csv")) : result.standardOutput;
    // The mark is checked first and then cut off, so that the header comparison and the parser
    // below see the csv text alone.
    EXPECT_EQ(csv.starts_with(kBom), c.bom);
    if (c.bom) csv.erase(0, kBom.size());
    // Works both ways: with a header the csv must start with that line; with an empty header the
    // text compared is a bare line end, and the csv must not start with a blank line.
    EXPECT_EQ(csv.starts_with(c.header + "\r\n"), !c.header.empty()) << csv;
    // Puts the header row in front of a csv written without one, so that one expected table serves
    // every case. Had the run written a header after all, there would be three rows and the
    // comparison would fail.
    if (c.header.empty()) csv = "BL:DWGNAME" + std::string(1, c.delimiter) + "PART_NO\r\n" + csv;
    bool valid = false;
    const auto rows = ParseCsv(csv, &valid, c.delimiter);
    EXPECT_TRUE(valid) << csv;
    const std::vector<std::vector<std::string>> expected = {{"BL:DWGNAME", "PART_NO"},
                                                            {"a", "P-1; 2, \"3\""}};
    EXPECT_EQ(rows, expected);
  }
}

TEST_F(ModernTextTest, TheInventoryCsvFollowsTheSameByteOrderMarkRule) {
  Pump("a.dwg", "P-1");
  ProgramResult result = Run({"--tags", "-q", "-f", "csv", "a.dwg"});
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // Here it also shows that no mark comes before the first column name.
  EXPECT_EQ(result.standardOutput.rfind("block,tag,", 0), 0u) << result.standardOutput;
  result = Run({"--tags", "-q", "-f", "csv", "--bom", "a.dwg"});
  EXPECT_EQ(result.standardOutput.rfind(kBom + "block,tag,", 0), 0u) << result.standardOutput;
  result = Run({"--tags", "-q", "-f", "csv", "-o", "tags.csv", "a.dwg"});
  EXPECT_EQ(ReadFileContent(File("tags.csv")).rfind(kBom + "block,tag,", 0), 0u);
}

TEST_F(ModernTextTest, ListedPathsAreReadAtTheListsPlaceInEitherForm) {
  Pump("first.dwg", "1");
  Pump("dir/b one.dwg", "2");
  // A line break in a name is what NUL-separated lists are for; Windows names hold none.
  const std::string odd = TagsiftIsWindowsBuild() ? "odd name" : "line\nbreak";
  Pump("dir/" + odd + ".dwg", "3");
  Pump("last.dwg", "4");
  // The list mixes a CRLF end, an empty line and an LF end: the carriage return must not become
  // part of the name, and the empty line must not count as a PATH.
  ASSERT_TRUE(WriteFileContent(File("lines.txt"), "dir/b one.dwg\r\n\n./dir\n"));
  // The NUL bytes are added as counted strings because a literal converted to std::string ends at
  // its first NUL. Two in a row make an empty entry, which must be passed over.
  ASSERT_TRUE(WriteFileContent(File("zero.lst"), "dir/" + odd + ".dwg" + std::string(2, '\0') +
                                                     "dir/b one.dwg" + std::string(1, '\0')));

  ProgramResult result =
      Run({"-q", "-t", "T.TXT", "first.dwg", "--files-from", "lines.txt", "last.dwg"});
  // The list's entries come between first.dwg and last.dwg. "dir/b one.dwg" is read at its own
  // entry, and "./dir" then adds only the odd name, although it reaches the same drawing by
  // another spelling.
  EXPECT_EQ(result.status, 0) << result.standardError;
  // The folder holds the drawing named before it too: it is read where it is first named.
  EXPECT_EQ(Names(result.standardOutput),
            (std::vector<std::string>{"first", "b one", odd, "last"}));

  result = Run({"-q", "-0", "-t", "T.TXT", "--files-from=zero.lst"});
  EXPECT_EQ(result.status, 0) << result.standardError;
  // The order is the list's own, the reverse of what reading the folder gave above. The name with
  // a line break has 10 characters and still comes back whole from the C008000 field.
  EXPECT_EQ(Names(result.standardOutput), (std::vector<std::string>{odd, "b one"}));

  // Standard input, from a shell's redirection.
  std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$@\" < lines.txt", "sh"};
  // The "sh" already in the list becomes $0, so the words added from here on are what "$@" expands
  // to. The command may be more than one word, hence the loop.
  for (const std::string& word : TagsiftCommand()) shell.push_back(word);
  shell.insert(shell.end(), {"-q", "-t", "T.TXT", "--files-from", "-", "last.dwg"});
  result = RunProgram(shell, scratch.path);
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(Names(result.standardOutput), (std::vector<std::string>{"b one", odd, "last"}));
}

TEST_F(ModernTextTest, AListThatCannotBeReadOrNamesNothingIsSaid) {
  Pump("a.dwg", "1");
  // Known old content, so that the check after the failed run can tell an untouched file from one
  // emptied or replaced.
  ASSERT_TRUE(WriteFileContent(File("out.csv"), "old"));
  ProgramResult result = Run({"-q", "-t", "T.TXT", "-o", "out.csv", "--files-from", "none.txt"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardError,
            "tagsift: cannot read the list of PATHs none.txt: No such file or directory\n");
  EXPECT_EQ(ReadFileContent(File("out.csv")), "old");

  // One LF line and one CRLF line, both empty: the file can be read but yields no PATH. That is a
  // warning with status 1, and a.dwg from the command line is still extracted.
  ASSERT_TRUE(WriteFileContent(File("empty.txt"), "\n\r\n"));
  result = Run({"-q", "-t", "T.TXT", "--files-from", "empty.txt", "a.dwg"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardError, "tagsift: warning: the list empty.txt names no PATH\n");
  EXPECT_EQ(Names(result.standardOutput), std::vector<std::string>{"a"});
}

TEST_F(ModernTextTest, TheWindowsBuildExpandsWildcardsAndWritesPathsWithTheHostsSeparator) {
  Pump("plans/b.dwg", "1");
  Pump("plans/A.DWG", "2");
  Pump("plans/sub/c.dwg", "3");
  // BL:PATH takes the first column here, so Names() returns the paths as the program writes them,
  // folder and extension included.
  ASSERT_TRUE(WriteFileContent(File("P.TXT"), "BL:PATH C040000\r\nPART_NO C010000\r\n"));
  const ProgramResult result = Run({"-q", "-t", "P.TXT", "plans/*.dwg", "plans/sub"});
  const std::vector<std::string> paths = Names(result.standardOutput);
  if (TagsiftIsWindowsBuild()) {
    EXPECT_EQ(result.status, 0) << result.standardError;
    // The pattern matches A.DWG whatever its case and does not reach into plans/sub; c.dwg comes
    // from the second argument.
    EXPECT_EQ(paths,
              (std::vector<std::string>{"plans\\A.DWG", "plans\\b.dwg", "plans\\sub\\c.dwg"}));
  } else {
    // A POSIX shell expands the wildcards; a pattern that reaches the program is a name.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "tagsift: warning: plans/*.dwg: No such file or directory\n");
    // The PATH that was not found costs only a warning and status 1; the folder after it is still
    // read.
    EXPECT_EQ(paths, std::vector<std::string>{"plans/sub/c.dwg"});
  }
}

/// A drawing that records the code page `codePage`, with one TITLE insertion whose NAME is
/// `name` (bytes of that page).
Drawing TitleDrawing(int16_t codePage, const std::string& name) {
  Drawing drawing;
  // Only records the page; the text bytes are stored as given. Callers must pass bytes of the same
  // page, or the expected text will not come out.
  drawing.codePage = codePage;
  AddBlockRecord(&drawing, "TITLE");
  AddLayerRecord(&drawing, "0");
  AddInsert(&drawing, 0, 0, 0, true);
  AddAttrib(&drawing, "NAME", name);
  AddSeqend(&drawing);
  return drawing;
}

// Sets up one drawing for each of four page cases. The names start with a to d so that the
// folder's order, and so the csv's rows, line up with kOwnPages.
class DrawingCodepageTest : public ModernTextTest {
 protected:
  void SetUp() override {
    ModernTextTest::SetUp();
    ASSERT_TRUE(WriteFileContent(File("N.TXT"), "BL:DWGNAME C008000\r\nNAME C030000\r\n"));
    // Some literals are split after a hex escape because the escape would take in the hex digits
    // that follow: \xC8 followed by "e" would be read as one longer number.
    const std::pair<std::string, Drawing> drawings[] = {
        {"a-cz.dwg", TitleDrawing(28,
                                  "\xC8"
                                  "erpadlo \xE8. 3, p\xF8\xEDvod")},  // ANSI_1250
        {"b-de.dwg", TitleDrawing(30, "B\xFCrogeb\xE4ude \xD8 40")},  // ANSI_1252
        {"c-old.dwg", TitleDrawing(0,
                                   "\x9D"
                                   "25 \xF1"
                                   "0.1\xF8")},                  // none: cp850
        {"d-ru.dwg", TitleDrawing(27, "\x8D\xA0\xE1\xAE\xE1")},  // cp866
    };
    std::filesystem::create_directory(File("dwg"));
    for (const auto& [name, drawing] : drawings) {
      ASSERT_TRUE(WriteDrawingFile(File("dwg/" + name), drawing)) << name;
    }
  }
  /// The NAME column of the csv file `path`, a line per drawing.
  std::vector<std::string> NameColumn(const std::string& path) {
    const std::string csv = ReadFileContent(File(path));
    EXPECT_TRUE(csv.starts_with(kBom));
    bool valid = false;
    const auto rows = ParseCsv(csv.substr(kBom.size()), &valid);
    EXPECT_TRUE(valid) << csv;
    std::vector<std::string> names;
    // Column 1 is NAME in N.TXT; column 0 is the drawing's name.
    for (size_t row = 1; row < rows.size(); ++row) names.push_back(rows[row].at(1));
    return names;
  }
};

// The texts of the drawings a to d in UTF-8, each decoded in its own page. In d-ru.dwg, for
// example, byte 8D is Н and E1 is с in cp866.
const std::vector<std::string> kOwnPages = {"Čerpadlo č. 3, přívod", "Bürogebäude Ø 40",
                                            "Ø25 ±0.1°", "Насос"};

TEST_F(DrawingCodepageTest, EachDrawingIsReadInThePageItRecordsUnlessOneIsNamed) {
  // The empty string stands for a run without --codepage. All three must give the same result, so
  // auto is the default and its case does not matter.
  for (const char* codepage : {"", "auto", "AUTO"}) {
    std::vector<std::string> arguments = {"-q", "-t", "N.TXT", "-o", "out.csv", "dwg"};
    if (*codepage != '\0') arguments.insert(arguments.end(), {"--codepage", codepage});
    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(NameColumn("out.csv"), kOwnPages) << codepage;
  }
  ProgramResult result = Run({"-q", "-f", "jsonl", "-t", "N.TXT", "dwg/a-cz.dwg"});
  bool valid = false;
  // JSON Lines has one object per line, so only the text before the first line break goes to the
  // parser.
  auto object =
      ParseJsonObject(result.standardOutput.substr(0, result.standardOutput.find('\n')), &valid);
  EXPECT_TRUE(valid) << result.standardOutput;
  EXPECT_EQ(object["NAME"].text, kOwnPages[0]);

  // A page named on the command line is every drawing's page.
  result = Run({"-q", "-t", "N.TXT", "-o", "named.csv", "--codepage", "cp1250", "dwg"});
  EXPECT_EQ(result.status, 0) << result.standardError;
  // The same bytes read as cp1250: the Czech text stays right, ü and ä are the same in both
  // Windows pages, but D8 turns from Ø into Ř, and the cp866 byte 8D turns from Н into Ť.
  EXPECT_EQ(NameColumn("named.csv"), (std::vector<std::string>{kOwnPages[0], "Bürogebäude Ř 40",
                                                               "ť25 ń0.1ř", "Ť\u00A0á®á"}));
}

TEST_F(DrawingCodepageTest, ThePagesTheInventoryListsAreTheDrawingsOwn) {
  const ProgramResult result = Run({"--tags", "-q", "-f", "csv", "-o", "tags.csv", "dwg"});
  ASSERT_EQ(result.status, 0) << result.standardError;
  bool valid = false;
  const auto rows = ParseCsv(ReadFileContent(File("tags.csv")).substr(kBom.size()), &valid);
  EXPECT_TRUE(valid);
  // The four drawings share the block TITLE and the tag NAME, so the inventory has a header and
  // one row for them all.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at(6), kOwnPages[0]);  // the sample: the first value
  // The longest value is the Czech one with 21 characters. Its four accented letters take two
  // bytes each in UTF-8, so a count of output bytes would give 25.
  EXPECT_EQ(rows[1].at(4), "21");          // the width, in characters
}

TEST_F(DrawingCodepageTest, ReportsAndChosenBlocksShowTheDrawingsOwnPage) {
  Drawing drawing;
  drawing.codePage = 28;  // ANSI_1250
  // Byte 8A is Š in ANSI_1250. The literal is split because the A after it is a hex digit too; the
  // same goes for E8 and the 5 below.
  AddBlockRecord(&drawing,
                 "\x8A"
                 "ACHTA");
  AddLayerRecord(&drawing, "0");
  AddInsert(&drawing, 0, 0, 0, true);
  AddAttrib(&drawing, "HLOUBKA",
            "\xE8"
            "5");
  AddSeqend(&drawing);
  ASSERT_TRUE(WriteDrawingFile(File("s.dwg"), drawing));
  ASSERT_TRUE(WriteFileContent(File("H.TXT"), "BL:NAME C010000\r\nHLOUBKA N005000\r\n"));
  ProgramResult result = Run({"-q", "-t", "H.TXT", "s.dwg"});
  // HLOUBKA is a numeric field (N005000), so the value č5 draws a report, which must show the
  // converted letter and not the raw byte.
  EXPECT_NE(result.standardError.find("HLOUBKA 'č5' is not a number"), std::string::npos)
      << result.standardError;
  EXPECT_EQ(Names(result.standardOutput), std::vector<std::string>{"ŠACHTA"});

  // The block is named in UTF-8 and in mixed case, yet must match ŠACHTA: the comparison is with
  // the converted name and ignores case.
  result = Run({"--tags", "-q", "-f", "csv", "--block", "Šachta", "s.dwg"});
  EXPECT_EQ(result.status, 0) << result.standardError;
  bool valid = false;
  const auto rows = ParseCsv(result.standardOutput, &valid);
  ASSERT_EQ(rows.size(), 2u) << result.standardOutput;
  EXPECT_EQ(rows[1].at(0), "ŠACHTA");
  EXPECT_EQ(rows[1].at(6), "č5");
}

TEST_F(DrawingCodepageTest, APageThatIsNotConvertedIsSaidAndTheDefaultUsed) {
  // Page 38 is the one the warning below calls ANSI_932.
  ASSERT_TRUE(WriteDrawingFile(File("jp.dwg"), TitleDrawing(38, "\x83\x7C\x83\x93\x83v")));
  const ProgramResult result = Run({"-q", "-t", "N.TXT", "-o", "jp.csv", "jp.dwg"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardError,
            "tagsift: warning: jp.dwg: its code page ANSI_932 is not converted here; its texts "
            "are read as cp850\n");
  // The drawing is still written, its bytes read as cp850: 83 is â, 7C is the bar and 93 is ô.
  EXPECT_EQ(NameColumn("jp.csv"), std::vector<std::string>{"â|âôâv"});
}

}  // namespace
