// The template on the modern command line: the same fields as the classic reader gives, column
// names as written, BL:PATH, and a numbered warning for every line that adds nothing.
#include "template/modern_template.h"

#include <gtest/gtest.h>

#include "dos/file_stream.h"
#include "support/scratch_dir.h"
#include "template/line_plan.h"
#include "template/template.h"

namespace {

class ModernTemplateTest : public ::testing::Test {
 protected:
  ModernTemplate Read(const std::string& content, bool classicSettings = false) {
    const std::string path = JoinPath(scratch.path, "bom template");  // any name
    EXPECT_TRUE(WriteFileContent(path, content));
    ModernTemplate result;
    EXPECT_TRUE(ReadModernTemplate(path, classicSettings, &result));
    return result;
  }
  static std::vector<int> Kinds(const LineTemplate& read) {
    std::vector<int> kinds;
    for (const TemplateField& field : read.fields) kinds.push_back(field.kind);
    return kinds;
  }
  ScratchWorkingDirectory scratch;  // the classic reader is given names relative to it
};

TEST_F(ModernTemplateTest, FieldsAreTheClassicOnesWithNamesAsWrittenAndPath) {
  const ModernTemplate result = Read(
      "bl:DwgName C020000\r\nBL:PATH C040000\r\nBL:x\tN010003\r\nPart_No C012000\r\n"
      "qty n005002\r\n\r\n   \r\nLast C001000");  // a last line without a line end
  EXPECT_EQ(Kinds(result.lines),
            (std::vector<int>{kFieldDwgName, kFieldPath, kFieldX, kFieldAttribute, kFieldAttribute,
                              kFieldAttribute}));
  EXPECT_EQ(result.fieldNames,
            (std::vector<std::string>{"BL:DWGNAME", "BL:PATH", "BL:X", "Part_No", "qty", "Last"}));
  EXPECT_EQ(result.fieldShown, std::vector<bool>(6, true));
  EXPECT_EQ(result.columnLines, (std::vector<int>{4, 5, 8}));
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(result.lines.fields[1].width, 40);
  EXPECT_EQ(result.lines.fields[2].width, 10);
  EXPECT_EQ(result.lines.fields[2].precision, 3);
  ASSERT_EQ(result.lines.columns.size(), 3u);
  EXPECT_EQ(result.lines.columns[0].tag, "PART_NO");
  EXPECT_EQ(result.lines.columns[1].valueType, kValueNumeric);
  EXPECT_EQ(result.lines.columns[1].precision, 2);
}

TEST_F(ModernTemplateTest, EveryLineThatAddsNothingIsReportedWithItsNumber) {
  const ModernTemplate result = Read(
      "BL:NAME C008000\n"
      "BL:NAM C008000\n"
      "BL:HANDLE\n"
      "QTY\n"
      "QTY  \t \n"
      "Desc\tC020000\n"
      " PART C010000\n"
      "C:DELIM ;\n"
      "C:QUOTE\n"
      "Tag C010000\n"
      "TAG C005000\n");
  EXPECT_EQ(result.warnings,
            (std::vector<std::string>{
                "2: unknown block field BL:NAM; line ignored",
                "3: BL:HANDLE has no field code (as C008000); line ignored",
                "4: tag QTY has no field code (as C010000 or N005000); line ignored",
                "5: tag QTY has no field code (as C010000 or N005000); line ignored",
                "6: a tab after Desc where a blank belongs; line ignored",
                "7: begins with a blank, so its tag is empty; line ignored",
                "8: C:DELIM applies to the cdf form only; line ignored",
                "9: tag C:QUOTE has no field code (as C010000 or N005000); line ignored",
                "11: tag TAG is on line 10 already; written once",
            }));
  EXPECT_EQ(Kinds(result.lines), (std::vector<int>{kFieldName, kFieldAttribute, kFieldAttribute}));
  EXPECT_EQ(result.fieldNames, (std::vector<std::string>{"BL:NAME", "Tag", "TAG"}));
  EXPECT_STREQ(result.lines.delimiter, ",");
}

TEST_F(ModernTemplateTest, NamesNeverCollideAndAFieldGivenTwiceIsShownOnce) {
  // NAME, LAYER and X are block keywords and tags alike.
  const std::string lines =
      "BL:NAME C008000\nNAME C020000\nbl:layer C008000\nLayer C010000\nBL:X N008002\n"
      "X N008002\nBL:X N008002\nname C010000\n";
  ModernTemplate result = Read(lines);
  EXPECT_EQ(result.fieldNames, (std::vector<std::string>{"BL:NAME", "NAME", "BL:LAYER", "Layer",
                                                         "BL:X", "X", "BL:X", "name"}));
  EXPECT_EQ(result.fieldShown,
            (std::vector<bool>{true, true, true, true, true, true, false, false}));
  EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                 "7: BL:X is on line 5 already; written once",
                                 "8: tag name is on line 2 already; written once",
                             }));
  // The classic forms write every field: a block field twice is no loss there.
  result = Read(lines, true);
  EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                 "8: tag name is on line 2 already: an attribute fills only the "
                                 "first column, this one stays empty",
                             }));
}

// A starter template from a large archive has a column for each of many thousand tags: each
// column keeps its own place past 65,535, and a tag given again is found however far back.
TEST_F(ModernTemplateTest, TemplatesOfManyThousandColumnsKeepEveryColumnInItsPlace) {
  constexpr int kColumns = 70000;
  std::string content;
  for (int column = 0; column < kColumns; ++column) {
    content += "Tag" + std::to_string(column) + " C010000\r\n";
  }
  content += "tag3 C010000\r\nTAG69999 C010000\r\n";
  const ModernTemplate result = Read(content);
  ASSERT_EQ(result.lines.columns.size(), kColumns + 2u);
  for (int column : {0, 3, 65535, 65536, 69999}) {
    EXPECT_EQ(FindColumn(result.lines.plan, "TAG" + std::to_string(column)), column);
    EXPECT_EQ(result.lines.plan.fields[static_cast<size_t>(column)].slot,
              static_cast<uint32_t>(column));
  }
  EXPECT_EQ(FindColumn(result.lines.plan, "tag70000"), -1);
  EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                 "70001: tag tag3 is on line 4 already; written once",
                                 "70002: tag TAG69999 is on line 70000 already; written once"}));
}

// A tag is a column's when it equals the column's tag but for the case of a to z: not the case
// of a byte next to the letters or above 0x7F, and every character counts, the ninth, one in
// the middle of a long tag and the three-hundredth too.
TEST_F(ModernTemplateTest, ATagFindsItsColumnInAnyCaseOfAToZOnly) {
  const std::string longTag = "LONG" + std::string(296, 'x');
  const ModernTemplate result = Read(
      "PART_NO C010000\r\nQ C004000\r\nAT@[` C004000\r\nDESCRIPTION1 C010000\r\nNAME\x82 "
      "C010000\r\n" +
      longTag + " C010000\r\nABCDEFGH_IJKLMNOP C010000\r\n");
  struct Case {
    std::string tag;
    int column;
  };
  const Case cases[] = {
      {"PART_NO", 0},
      {"part_no", 0},
      {"Part_No", 0},
      {"PART_N", -1},
      {"PART_NO_", -1},
      {"PART-NO", -1},
      {"q", 1},
      {"R", -1},
      {"at@[`", 2},
      {"AT`[`", -1},
      {"AT@{`", -1},
      {"AT@[@", -1},
      {"DESCRIPTION1", 3},
      {"description1", 3},
      {"DESCRIPTION2", -1},
      {"DESCRIPTIOn1", 3},
      {"DESCRIPT1ON1", -1},
      {"name\x82", 4},
      {"NAME\x90", -1},
      {"NAME\xA2", -1},
      {longTag, 5},
      {"long" + std::string(296, 'X'), 5},
      {"LONG" + std::string(295, 'x') + "y", -1},
      {"LONG" + std::string(297, 'x'), -1},
      {"LONG" + std::string(150, 'x') + "y" + std::string(145, 'x'), -1},
      {"abcdefgh_ijklmnop", 6},
      {"ABCDEFGHXIJKLMNOP", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindColumn(result.lines.plan, c.tag), c.column) << c.tag;
  }
}

TEST_F(ModernTemplateTest, CdfSettingsApplyInTheClassicForms) {
  const ModernTemplate result = Read("C:DELIM ;\nC:QUOTE \"\nTAG C010000\n", true);
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_TRUE(result.delimiterOrQuoteSet);
  EXPECT_STREQ(result.lines.delimiter, ";");
  EXPECT_STREQ(result.lines.quote, "\"");
}

TEST_F(ModernTemplateTest, AMissingTemplateSaysWhy) {
  ModernTemplate result;
  EXPECT_FALSE(ReadModernTemplate(JoinPath(scratch.path, "none.txt"), false, &result));
  EXPECT_STREQ(OpenErrorText(), "No such file or directory");
}

TEST_F(ModernTemplateTest, TheClassicReaderKnowsNoPathField) {
  ASSERT_TRUE(WriteFileContent("T.TXT", "BL:PATH C040000\r\nTAG C010000\r\n"));
  LineTemplate read;
  CoreStatus failure;
  ASSERT_EQ(ReadTemplate("T.TXT", &read, &failure), 0);
  EXPECT_EQ(Kinds(read), std::vector<int>{kFieldAttribute});
}

}  // namespace
