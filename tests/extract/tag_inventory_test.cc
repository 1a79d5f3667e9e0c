// The tag inventory from insertions given one by one, its three written forms and the starter
// template made from it.
#include "extract/tag_inventory.h"

#include <string>
#include <vector>

#include "extract/inventory_text.h"
#include "extract/starter_template.h"
#include "gtest/gtest.h"
#include "support/parse_back.h"

namespace {

// Checks how attribute values of block insertions are gathered, merged and written out, with no
// drawing file involved. DrawingOf takes one drawing's insertions through the begin, add and
// commit calls, and MergeDrawingTags folds each finished drawing into a run under its name.
// Archive is the shared sample run: the count, table, CSV, JSON and template tests all expect
// numbers that follow from its values, so changing one value there means working them out again in
// each of these.
struct Insertion {
  const char* block;
  std::vector<std::pair<const char*, const char*>> attributes;
};

/// One drawing's inventory from its insertions.
TagInventory DrawingOf(const std::vector<Insertion>& insertions) {
  TagInventory drawing;
  InsertionTags tags;
  for (const Insertion& insertion : insertions) {
    // One InsertionTags object serves every insertion, so it is begun anew before the attributes
    // are added. AddInsertion waits for the last attribute because a repeated tag replaces its
    // earlier value: with DN 100 and then 65, only 65 may reach the drawing, or the width would be
    // 3 instead of 2.
    BeginInsertionTags(&tags, insertion.block);
    for (const auto& [tag, value] : insertion.attributes) AddInsertionTag(&tags, tag, value);
    AddInsertion(&drawing, tags);
  }
  return drawing;
}

/// The archive of the written-form tests: two drawings, blocks sharing tags.
TagInventory Archive() {
  TagInventory run;
  MergeDrawingTags(&run,
                   DrawingOf({{"VALVE", {{"TAG", "V-1"}, {"DN", "50"}}},
                              {"PUMP", {{"part_no", "P-100"}, {"QTY", "2"}, {"NOTE", ""}}},
                              {"VALVE", {{"TAG", "V-22"}, {"DN", "100"}, {"DN", "65"}}}}),
                   "PLANT-A");
  MergeDrawingTags(&run,
                   DrawingOf({{"PUMP", {{"PART_NO", "P-7, \"spare\""}, {"QTY", "1.5"}}},
                              {"PUMP",
                               {{"QTY", " 12 "},
                                {"NOTE",
                                 "\xD8 40\n\xB1"
                                 "1"}}}}),
                   "Plant B (old)");
  // This name has 33 characters, so it would show as the longest drawing name if a drawing without
  // entries were counted.
  MergeDrawingTags(&run, DrawingOf({}), "an empty drawing with a long name");
  return run;
}

TEST(TagInventoryTest, CountsInsertionsAndDrawingsPerBlockAndTag) {
  const TagInventory run = Archive();
  struct Expected {
    const char* block;
    const char* tag;
    int64_t insertions, drawings;
    size_t width;
    bool numeric;
    const char* sample;
  };
  // Blocks come in name order, the tags of a block in the order they first appeared. Tags are
  // folded to upper case, which joins part_no and PART_NO. An empty value counts as an insertion
  // but gives no sample, so NOTE takes its sample from the second drawing. Widths count every
  // character, line feeds and quotes included: P-7, "spare" gives 12.
  const Expected expected[] = {
      {"PUMP", "PART_NO", 2, 2, 12, false, "P-100"},
      {"PUMP", "QTY", 3, 2, 4, false, "2"},  // 1.5 has a decimal place, " 12 " blanks
      {"PUMP", "NOTE", 2, 2, 7, false,
       "\xD8 40\n\xB1"
       "1"},
      {"VALVE", "TAG", 2, 1, 4, false, "V-1"},
      {"VALVE", "DN", 2, 1, 2, true, "50"},  // the later DN of an insertion replaces its first
  };
  const std::vector<const TagEntry*> sorted = SortedTagEntries(run);
  ASSERT_EQ(std::size(expected), sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    const TagEntry& entry = *sorted[i];
    const Expected& want = expected[i];
    EXPECT_EQ(want.block, entry.block) << i;
    EXPECT_EQ(want.tag, entry.tag) << i;
    EXPECT_EQ(want.insertions, entry.insertions) << entry.tag;
    EXPECT_EQ(want.drawings, entry.drawings) << entry.tag;
    EXPECT_EQ(want.width, entry.width) << entry.tag;
    EXPECT_EQ(want.numeric, TagIsNumeric(entry)) << entry.tag;
    EXPECT_EQ(want.sample, entry.sample) << entry.tag;
  }
  EXPECT_EQ(13u, run.longestDrawingName);  // the empty drawing gave no line
}

// A tag is numeric only when an N column with the decimal places of its numbers writes every
// value that is not blank back as it was: drawing and part numbers keep their leading zeros.
TEST(TagInventoryTest, NumericOnlyWhenAnNColumnWritesEveryValueBackUnchanged) {
  // The wholeWidth counts the characters before the decimal point with the minus sign, so -0.5
  // gives 2. In cases that are not numeric, no check reads precision and wholeWidth.
  struct Case {
    std::vector<const char*> values;
    bool numeric;
    int precision;
    size_t wholeWidth;
  } cases[] = {
      {{"4", "12", "-3"}, true, 0, 2},
      {{"12.50", "0.25", "-3.00"}, true, 2, 2},
      {{"", "   ", "7"}, true, 0, 1},
      {{"-0.5", "0"}, false, 0, 0},  // the decimal places differ
      {{"-0.5"}, true, 1, 2},
      {{"1.2345678901"}, true, 10, 1},
      {{"1.23456789012"}, false, 0, 0},  // more places than a template column has
      {{"007"}, false, 0, 0},
      {{"0010"}, false, 0, 0},
      {{"00.5"}, false, 0, 0},
      {{"+5"}, false, 0, 0},
      {{" 7 "}, false, 0, 0},
      {{"7 "}, false, 0, 0},
      {{"1e3"}, false, 0, 0},
      {{"1.5E2"}, false, 0, 0},
      {{"1."}, false, 0, 0},
      {{".5"}, false, 0, 0},
      {{"12345678901234567890"}, false, 0, 0},  // more digits than a double holds
      {{"4", "12 pcs"}, false, 0, 0},
      {{"0x1A"}, false, 0, 0},
      {{"inf"}, false, 0, 0},
      {{"nan"}, false, 0, 0},
      {{"4,5"}, false, 0, 0},
      {{"."}, false, 0, 0},
      {{"-"}, false, 0, 0},
      {{"", " "}, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<Insertion> insertions;
    // Each value needs an insertion of its own: within one insertion a later value replaces the
    // earlier one, and only the last would be tested.
    for (const char* value : c.values) insertions.push_back({"B", {{"T", value}}});
    const TagInventory drawing = DrawingOf(insertions);
    ASSERT_EQ(1u, drawing.entries.size());
    const TagEntry& entry = drawing.entries[0];
    EXPECT_EQ(c.numeric, TagIsNumeric(entry)) << c.values[0];
    if (c.numeric) {
      EXPECT_EQ(c.precision, entry.precision) << c.values[0];
      EXPECT_EQ(c.wholeWidth, entry.wholeWidth) << c.values[0];
    }
    // Drawing by drawing, the run comes to the same.
    TagInventory run;
    // Here the merge has to combine what single drawings found. For -0.5 and 0 each drawing alone
    // is numeric, with 1 and 0 decimal places, and only the merge can reject the pair. A blank
    // value, not numeric alone, must not spoil a later 7.
    for (const char* value : c.values) {
      MergeDrawingTags(&run, DrawingOf({{"B", {{"T", value}}}}), "D");
    }
    EXPECT_EQ(c.numeric, TagIsNumeric(run.entries[0])) << c.values[0];
  }
}

TEST(TagInventoryTest, AValueCountsAsTheExtractColumnReceivesIt) {
  // Two spellings of one tag in a single insertion make one entry, counted once, with the later
  // value. Its 300 characters are cut to 256, which is the width recorded.
  const std::string longValue(300, 'x');
  const TagInventory drawing = DrawingOf({{"B", {{"Tag", "a"}, {"TAG", longValue.c_str()}}}});
  ASSERT_EQ(1u, drawing.entries.size());
  EXPECT_EQ("TAG", drawing.entries[0].tag);
  EXPECT_EQ(1, drawing.entries[0].insertions);
  EXPECT_EQ(256u, drawing.entries[0].width);
}

TEST(InventoryTextTest, TableIsAlignedInCharacters) {
  // The line feed inside the NOTE sample comes out as a blank, which keeps each entry on one row.
  EXPECT_EQ(
      "block  tag      insertions  drawings  width  numeric  sample\n"
      "PUMP   PART_NO           2         2     12  no       P-100\n"
      "PUMP   QTY               3         2      4  no       2\n"
      "PUMP   NOTE              2         2      7  no       Ø 40 ±1\n"
      "VALVE  TAG               2         1      4  no       V-1\n"
      "VALVE  DN                2         1      2  yes      50\n",
      InventoryTable(Archive(), Codepage::kLatin1));
  EXPECT_EQ("block  tag  insertions  drawings  width  numeric  sample\n",
            InventoryTable(TagInventory{}, Codepage::kLatin1));
}

TEST(InventoryTextTest, CsvAndJsonLinesReadBack) {
  const TagInventory run = Archive();
  const std::vector<const TagEntry*> sorted = SortedTagEntries(run);
  const std::string csv = InventoryCsv(run, Codepage::kLatin1);
  ASSERT_EQ("\xEF\xBB\xBF", csv.substr(0, 3));  // the byte order mark, for spreadsheets
  bool valid;
  const auto records = ParseCsv(csv.substr(3), &valid);
  ASSERT_TRUE(valid);
  ASSERT_EQ(sorted.size() + 1, records.size());
  EXPECT_EQ(
      "\xC3\x98 40\n\xC2\xB1"
      "1",
      records[3][6]);  // a line feed, quoted, in UTF-8
  EXPECT_EQ((std::vector<std::string>{"block", "tag", "insertions", "drawings", "width", "numeric",
                                      "sample"}),
            records[0]);
  std::vector<std::string> lines;
  const std::string jsonl = InventoryJsonl(run, Codepage::kLatin1);
  for (size_t at = 0; at < jsonl.size();) {
    const size_t end = jsonl.find('\n', at);
    lines.push_back(jsonl.substr(at, end - at));
    at = end + 1;
  }
  // The lines were split at raw line feeds, so this count also shows that the one inside the NOTE
  // sample was escaped: left raw, it would give a sixth line.
  ASSERT_EQ(sorted.size(), lines.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    const TagEntry& entry = *sorted[i];
    std::string sample;
    // Entries keep the sample in the code page of the drawing while both written forms are UTF-8,
    // so it is converted before comparing: the byte D8 becomes C3 98.
    AppendAsUtf8(entry.sample, Codepage::kLatin1, &sample);
    const std::vector<std::string> want = {entry.block,
                                           entry.tag,
                                           std::to_string(entry.insertions),
                                           std::to_string(entry.drawings),
                                           std::to_string(entry.width),
                                           TagIsNumeric(entry) ? "true" : "false",
                                           sample};
    EXPECT_EQ(want, records[i + 1]);
    const auto object = ParseJsonObject(lines[i], &valid);
    ASSERT_TRUE(valid) << lines[i];
    ASSERT_EQ(7u, object.size()) << lines[i];
    EXPECT_EQ(JsonValue::kString, object.at("block").kind);
    EXPECT_EQ(JsonValue::kNumber, object.at("insertions").kind);
    EXPECT_EQ(TagIsNumeric(entry) ? JsonValue::kTrue : JsonValue::kFalse,
              object.at("numeric").kind);
    const char* keys[] = {"block", "tag", "insertions", "drawings", "width", "numeric", "sample"};
    for (size_t k = 0; k < 7; ++k) {
      if (k == 5) continue;
      EXPECT_EQ(want[k], object.at(keys[k]).text) << keys[k];
    }
  }
}

TEST(StarterTemplateTest, OneColumnPerTagSizedFromItsValues) {
  const StarterTemplate starter = MakeStarterTemplate(Archive());
  // The letter is C for text or N for numbers, followed by three digits of width and three of
  // decimal places. DWGNAME takes 13 from Plant B (old), NAME 5 from VALVE, and PART_NO 12 from
  // its widest value.
  EXPECT_EQ(
      "BL:DWGNAME C013000\r\n"
      "BL:PATH C007000\r\n"
      "BL:NAME C005000\r\n"
      "PART_NO C012000\r\n"
      "QTY C004000\r\n"
      "NOTE C007000\r\n"
      "TAG C004000\r\n"
      "DN N002000\r\n",
      starter.text);
  EXPECT_TRUE(starter.leftOut.empty());
  EXPECT_EQ(5u, starter.tagColumns);
  EXPECT_EQ(1u, starter.numberColumns);
  EXPECT_EQ(2u, starter.blocks);
}

TEST(StarterTemplateTest, ATagUnderSeveralBlocksTakesEveryValue) {
  TagInventory run;
  MergeDrawingTags(&run,
                   DrawingOf({{"A", {{"QTY", "12345.00"}, {"ID", "7"}, {"N", "0.5"}}},
                              {"B", {{"QTY", "0.25"}, {"ID", "X-1"}, {"EMPTY", ""}, {"N", "1"}}}}),
                   "D", "archive/folder/D.dwg");
  // QTY needs 5 characters before the point, from 12345.00 under A, and both blocks have 2 decimal
  // places, so its width is 5 + 1 + 2 = 8. ID is a number under A only, and X-1 under B turns the
  // shared column into text. EMPTY has no value to measure and gets 5, the length of its name.
  EXPECT_EQ(
      "BL:DWGNAME C007000\r\n"
      "BL:PATH C020000\r\n"
      "BL:NAME C004000\r\n"
      "QTY N008002\r\n"
      "ID C003000\r\n"
      "N C003000\r\n"  // 0.5 under A, 1 under B: no one precision writes both unchanged
      "EMPTY C005000\r\n",
      MakeStarterTemplate(run).text);
}

TEST(StarterTemplateTest, TagsNoTemplateLineCanHoldAreLeftOut) {
  // With a blank and the seven characters of the format, 246 letters make a line of 254 characters
  // and 247 one of 255, so the pair marks the longest tag that still fits.
  const std::string longTag(247, 'T');
  const std::string fitting(246, 'F');
  TagInventory run;
  // The temporary string of 300 characters lives until the end of this whole statement, long
  // enough for DrawingOf to read it through its pointer.
  MergeDrawingTags(&run,
                   DrawingOf({{"B",
                               {{"TWO WORDS", "x"},
                                {"BL:X", "1"},
                                {"C:DELIM", "x"},
                                {"C:QUOTEX", "x"},
                                {"", "x"},
                                {"LINE\rEND", "x"},
                                {longTag.c_str(), "x"},
                                {fitting.c_str(), std::string(300, 'v').c_str()}}}}),
                   "D");
  const StarterTemplate starter = MakeStarterTemplate(run);
  // C:QUOTEX keeps its line though C:DELIM loses its own, so the C: prefix alone does not exclude
  // a tag.
  EXPECT_EQ("BL:DWGNAME C007000\r\nBL:PATH C007000\r\nBL:NAME C004000\r\nC:QUOTEX C008000\r\n" +
                fitting + " C255000\r\n",
            starter.text);
  EXPECT_EQ((std::vector<std::string>{"TWO WORDS", "BL:X", "C:DELIM", "", "LINE\rEND", longTag}),
            starter.leftOut);
}

TEST(StarterTemplateTest, ChosenBlocksKeepTheirEntriesAndANameNoBlockHasIsTold) {
  std::vector<std::string> unmatched;
  // Block names match whatever their case, and naming VALVE twice adds its entries once.
  const TagInventory chosen =
      InventoryOfBlocks(Archive(), {"valve", "TITLE", "Valve"}, Codepage::kLatin1, &unmatched);
  EXPECT_EQ((std::vector<std::string>{"TITLE"}), unmatched);
  ASSERT_EQ(2u, chosen.entries.size());
  EXPECT_EQ("TAG", chosen.entries[0].tag);
  EXPECT_EQ("DN", chosen.entries[1].tag);
  const StarterTemplate starter = MakeStarterTemplate(chosen);
  // DWGNAME stays at 13 although Plant B (old) holds only PUMP insertions: choosing blocks narrows
  // the entries, not the longest drawing name of the run.
  EXPECT_EQ(
      "BL:DWGNAME C013000\r\nBL:PATH C007000\r\nBL:NAME C005000\r\nTAG C004000\r\n"
      "DN N002000\r\n",
      starter.text);
  EXPECT_EQ(1u, starter.blocks);
}

}  // namespace
