// The template reader: line classes, field codes, CDF settings, pieces of long lines, errors.
#include "template/template.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// The parts of a TemplateField that these tests compare. The defaulted equality lets whole vectors
// be checked with one EXPECT_EQ.
struct Field {
  int kind, width, precision;
  bool operator==(const Field&) const = default;
};
struct Column {
  std::string tag;
  int valueType, width, precision;
  bool operator==(const Column&) const = default;
};

// GoogleTest finds these operators by argument lookup and prints the values in failure messages
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Field& f) {
  return out << "{" << f.kind << "," << f.width << "," << f.precision << "}";
}
std::ostream& operator<<(std::ostream& out, const Column& c) {
  return out << "{\"" << c.tag << "\"," << c.valueType << "," << c.width << "," << c.precision
             << "}";
}

// Each test gets a new fixture, and so a new directory and new results. Read leaves its outcome in
// the members read and failure, which Fields, Columns and the tests then inspect.
class TemplateTest : public ::testing::Test {
 protected:
  /// Writes `content` as the template file `name` and reads it.
  int Read(const std::string& content, const std::string& name = "T.TXT") {
    WriteFileContent(name, content);
    // The bare file name resolves inside the scratch directory because that is the current
    // directory while the fixture lives.
    return ReadTemplate(name.c_str(), &read, &failure);
  }
  std::vector<Field> Fields() const {
    std::vector<Field> result;
    for (const TemplateField& f : read.fields) result.push_back({f.kind, f.width, f.precision});
    return result;
  }
  // Copies the attribute columns in file order. An attribute line shows up both here, with its tag
  // and value type, and in Fields, with kind 16.
  std::vector<Column> Columns() const {
    std::vector<Column> result;
    for (const AttributeField& a : read.columns) {
      result.push_back({a.tag, a.valueType, a.width, a.precision});
    }
    return result;
  }
  ScratchWorkingDirectory scratch;  // the files are named relative to it
  LineTemplate read;
  CoreStatus failure;
};

TEST_F(TemplateTest, UsualTemplate) {
  ASSERT_EQ(0, Read("BL:NAME C008000\r\n"
                    "BL:X N010003\r\n"
                    "BL:Y N010003\r\n"
                    "BL:HANDLE C008000\r\n"
                    "PART_NO C012000\r\n"
                    "QTY N005000\r\n"
                    "C:DELIM ;\r\n"
                    "C:QUOTE '\r\n"));
  // Three digits of width come first, then the precision: N010003 gives width 10 and precision 3.
  // The two attribute lines both have kind 16, and the C: lines add no field.
  EXPECT_EQ(Fields(), (std::vector<Field>{
                          {2, 8, 0}, {3, 10, 3}, {4, 10, 3}, {7, 8, 0}, {16, 12, 0}, {16, 5, 0}}));
  EXPECT_EQ(Columns(), (std::vector<Column>{{"PART_NO", kValueCharacter, 12, 0},
                                            {"QTY", kValueNumeric, 5, 0}}));
  EXPECT_STREQ(";", read.delimiter);
  EXPECT_STREQ("'", read.quote);
}

TEST_F(TemplateTest, EveryBlockKeywordHasItsKind) {
  const char* keywords[] = {"DWGNAME", "LEVEL",    "NAME",     "X",       "Y",      "Z",
                            "NUMBER",  "HANDLE",   "LAYER",    "ORIENT",  "XSCALE", "YSCALE",
                            "ZSCALE",  "XEXTRUDE", "YEXTRUDE", "ZEXTRUDE"};
  std::string content;
  for (const char* k : keywords) content += std::string("bl:") + k + " N001002\n";
  ASSERT_EQ(0, Read(content));
  ASSERT_EQ(16u, read.fields.size());
  // The position of a keyword in the array is its expected kind, from 0 for DWGNAME to 15 for
  // ZEXTRUDE, so the order of the array matters. N001002 gives width 1 and precision 2.
  for (int kind = 0; kind < 16; ++kind) EXPECT_EQ((Field{kind, 1, 2}), Fields()[kind]);
  EXPECT_TRUE(read.columns.empty());
}

// One line each, as written in the file; what it appends and how it leaves the CDF settings.
struct LineCase {
  const char* line;
  std::vector<Field> fields;
  std::vector<Column> columns;
  // The defaults are the settings expected when no line changes them, so a case names a delimiter
  // or quote only if its text sets one.
  const char* delimiter = ",";
  const char* quote = "'";
};

// Joins the fixture with the parameter interface, so every LineCase runs as a test of its own,
// with its own directory and result.
class TemplateLineTest : public TemplateTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TemplateLineTest, AppendsWhatTheLineSays) {
  const LineCase& c = GetParam();
  ASSERT_EQ(0, Read(c.line));
  EXPECT_EQ(c.fields, Fields());
  EXPECT_EQ(c.columns, Columns());
  EXPECT_STREQ(c.delimiter, read.delimiter);
  EXPECT_STREQ(c.quote, read.quote);
}

// What an attribute line gives when its field code is absent or has no digits: an attribute field
// with width and precision 0.
const Field kAttr0{16, 0, 0};

// A tag runs to the first blank, so a line without one keeps its line feed in the tag, as TAG
// does. After the type letter, three characters make the width and the rest the precision: N1234
// gives 123 and 4, C12345X7 gives 123 and 45 because X ends the number. A type letter other than N
// counts as character. The precision wraps at 16 bits: in C00165536 the width is 1 and 65536
// becomes 0, while 32768 becomes -32768.
INSTANTIATE_TEST_SUITE_P(
    Lines, TemplateLineTest,
    ::testing::Values(
        // Letter case: the line is read in capitals.
        LineCase{"bl:name c008000\n", {{2, 8, 0}}, {}},
        LineCase{"qty n005002\n", {{16, 5, 2}}, {{"QTY", kValueNumeric, 5, 2}}},
        // White space after the first blank is skipped; a tab does not end a tag.
        LineCase{"PART  \t \t C012000\n", {{16, 12, 0}}, {{"PART", kValueCharacter, 12, 0}}},
        LineCase{"A\tB C012000\n", {{16, 12, 0}}, {{"A\tB", kValueCharacter, 12, 0}}},
        // Lines that declare columns no attribute matches.
        LineCase{"\n", {kAttr0}, {{"\n", kValueCharacter, 0, 0}}},
        LineCase{" C010000\n", {{16, 10, 0}}, {{"", kValueCharacter, 10, 0}}},
        LineCase{"TAG\n", {kAttr0}, {{"TAG\n", kValueCharacter, 0, 0}}},
        LineCase{"C:DELIM\n", {kAttr0}, {{"C:DELIM\n", kValueCharacter, 0, 0}}},
        LineCase{"C:OTHER ;\n", {kAttr0}, {{"C:OTHER", 2, 0, 0}}},
        LineCase{"C:DELIMX ;\n", {kAttr0}, {{"C:DELIMX", 2, 0, 0}}},
        // CDF settings: one character, taken in capitals; nothing after the name empties it.
        LineCase{"C:DELIM |;x\n", {}, {}, "|"}, LineCase{"c:delim a\n", {}, {}, "A"},
        LineCase{"C:QUOTE \t\"\n", {}, {}, ",", "\""}, LineCase{"C:QUOTE \n", {}, {}, ",", ""},
        LineCase{"C:DELIM   \n", {}, {}, ""}, LineCase{"C:DELIM ;\nC:DELIM #\n", {}, {}, "#"},
        LineCase{"C:QUOTE \nC:QUOTE *\n", {}, {}, ",", "*"},
        // Field codes: three characters of width, the precision up to its first non-digit.
        LineCase{"N N1234\n", {{16, 123, 4}}, {{"N", kValueNumeric, 123, 4}}},
        LineCase{"P N0100000012\n", {{16, 10, 12}}, {{"P", kValueNumeric, 10, 12}}},
        LineCase{"W C12345X7\n", {{16, 123, 45}}, {{"W", kValueCharacter, 123, 45}}},
        LineCase{"S C 1 2\n", {{16, 1, 2}}, {{"S", kValueCharacter, 1, 2}}},
        LineCase{"T C1\n", {{16, 1, 0}}, {{"T", kValueCharacter, 1, 0}}},
        LineCase{"T X12", {{16, 12, 0}}, {{"T", kValueCharacter, 12, 0}}},
        LineCase{"T C\n", {kAttr0}, {{"T", kValueCharacter, 0, 0}}},
        LineCase{"T CABC9\n", {{16, 0, 9}}, {{"T", kValueCharacter, 0, 9}}},
        LineCase{"M C-05-03\n", {{16, -5, -3}}, {{"M", kValueCharacter, -5, -3}}},
        LineCase{"H C00165536\n", {{16, 1, 0}}, {{"H", kValueCharacter, 1, 0}}},
        LineCase{"H C00132768\n", {{16, 1, -32768}}, {{"H", kValueCharacter, 1, -32768}}},
        // The type letter of a block field is not examined.
        LineCase{"BL:X C010003\n", {{3, 10, 3}}, {}},
        LineCase{"BL:LEVEL C000000\nBL:NUMBER\n", {{1, 0, 0}, {6, 0, 0}}, {}},
        // A keyword ends at a tab or the line end too; a name that is no keyword adds nothing.
        LineCase{"BL:NAME\tC008000\n", {{2, 8, 0}}, {}}, LineCase{"BL:NAME\n", {{2, 0, 0}}, {}},
        LineCase{"BL:NAMES C008000\nBL: C008000\nBL:\n", {}, {}},
        // A last line without a line feed is parsed; carriage returns are dropped.
        LineCase{"QTY N005000\r\nPART C010000",
                 {{16, 5, 0}, {16, 10, 0}},
                 {{"QTY", kValueNumeric, 5, 0}, {"PART", kValueCharacter, 10, 0}}}));

TEST_F(TemplateTest, NulByteEndsOnlyItsOwnPieceOfLine) {
  // The explicit length of 26 keeps the bytes after the NUL, 14 for the first line and 12 for the
  // second. The field code behind the NUL is lost, so PART has width 0, but QTY is read as usual.
  ASSERT_EQ(0, Read(std::string("PART\0 C010000\nQTY N005000\n", 26)));
  EXPECT_EQ(Columns(),
            (std::vector<Column>{{"PART", kValueCharacter, 0, 0}, {"QTY", kValueNumeric, 5, 0}}));
}

TEST_F(TemplateTest, LongLineIsReadInPiecesOf255Characters) {
  ASSERT_EQ(0, Read(std::string(600, 'A') + " C010000\nQTY N005000\n"));
  // The 600 letters split into 255, 255 and 90. Each piece is parsed as a line of its own, so the
  // first two become columns without a code and only the last, which holds the blank and C010000,
  // gets width 10.
  EXPECT_EQ(Columns(), (std::vector<Column>{{std::string(255, 'A'), kValueCharacter, 0, 0},
                                            {std::string(255, 'A'), kValueCharacter, 0, 0},
                                            {std::string(90, 'A'), kValueCharacter, 10, 0},
                                            {"QTY", kValueNumeric, 5, 0}}));
}

TEST_F(TemplateTest, BinaryGarbageIsReadWithoutHarm) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated. Only the return
  // value and the tag length limit are checked, since the columns themselves have no meaning.
  std::mt19937 random(1234);
  std::string bytes(200000, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  ASSERT_EQ(0, Read(bytes));
  for (const AttributeField& a : read.columns) EXPECT_LE(a.tag.size(), 255u);
}

TEST_F(TemplateTest, LowerCaseExtensionAndLongerExtensionPass) {
  EXPECT_EQ(0, Read("QTY N005000\n", "t.txt"));
  EXPECT_EQ(0, Read("QTY N005000\n", "T.TXTX"));
  // One column after two reads shows that a read replaces the earlier result and does not append
  // to it.
  EXPECT_EQ(1u, read.columns.size());
}

TEST_F(TemplateTest, MissingFileReturns9WithTheSystemsReason) {
  // The code is both returned and stored in failure, and the text ends with a line feed.
  EXPECT_EQ(9, ReadTemplate("NONE.TXT", &read, &failure));
  EXPECT_EQ(9, failure.code);
  EXPECT_EQ("Error opening template file: No such file or directory\n", failure.text);
  EXPECT_TRUE(read.fields.empty());
}

class TemplateExtensionTest : public TemplateTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(TemplateExtensionTest, OtherThanTxtFailsWith13BeforeOpening) {
  // The file exists, so only the name decides.
  WriteFileContent(GetParam(), "QTY N005000\n");
  EXPECT_EQ(13, ReadTemplate(GetParam(), &read, &failure));
  // Unlike a failed open, a refused name gives its code without any text.
  EXPECT_EQ("", failure.text);
  EXPECT_TRUE(read.columns.empty());
}

// The refused names are an extension cut short, none at all, a different one, a single letter, and
// TXT as the name itself with no dot before it.
INSTANTIATE_TEST_SUITE_P(Names, TemplateExtensionTest,
                         ::testing::Values("T.TX", "T", "T.DAT", "T.T", "TXT"));

}  // namespace
