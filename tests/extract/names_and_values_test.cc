// Name lookups by table position, handle texts, and attribute values offered to the columns.
#include <cstring>
#include <string>

#include "extract/attribute_values.h"
#include "extract/extract_file_fixture.h"

namespace {

using NamesAndValuesTest = ExtractFileTest;

TEST_F(NamesAndValuesTest, LookupFindsTheNameOfItsTablePosition) {
  for (int32_t position : {1, 2, 5, 9, 10, 400}) {
    AppendNameIndex(&context->blockNames, ("B" + std::to_string(position)).c_str(), position);
  }
  struct {
    int32_t index;
    const char* name;
  } cases[] = {{1, "B1"}, {5, "B5"}, {400, "B400"}, {0, ""}, {3, ""}, {401, ""}, {-1, ""}};
  for (const auto& c : cases) {
    std::strcpy(context->nameLookupBuffer, "STALE");
    LookupName(&context->blockNames, c.index, context->nameLookupBuffer);
    EXPECT_STREQ(c.name, context->nameLookupBuffer) << c.index;
  }
  LookupName(&context->layerNames, 1, context->nameLookupBuffer);  // an empty list
  EXPECT_STREQ("", context->nameLookupBuffer);
}

TEST_F(NamesAndValuesTest, LookupCutsANameToTheBuffer) {
  AppendNameIndex(&context->layerNames, std::string(100, 'L').c_str(), 0);
  LookupName(&context->layerNames, 0, context->nameLookupBuffer);
  EXPECT_EQ(std::string(kNameLookupSize - 1, 'L'), context->nameLookupBuffer);
  FreeNameIndexList(&context->layerNames);
  LookupName(&context->layerNames, 0, context->nameLookupBuffer);
  EXPECT_STREQ("", context->nameLookupBuffer);
}

TEST(HandleTextTest, SignificantBytesAsTwoDigitsEach) {
  struct {
    uint8_t handle[8];
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0x01, 0x2A}, "012A"},
      {{0, 0, 0, 0, 0, 0, 0, 0x05}, "05"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {{0, 0, 0, 0xAB, 0, 0, 0, 0}, "AB00000000"},
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "0123456789ABCDEF"},
  };
  for (const auto& c : cases) {
    char text[kHandleTextSize];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(std::strlen(c.text), FormatHandleText(c.handle, text));
    EXPECT_STREQ(c.text, text);
  }
}

TEST_F(NamesAndValuesTest, MatchGivesTheValueToTheFirstColumnWithTheTag) {
  UseTemplate("PART C010000\nQTY N005000\npart C010000\nOTHER C010000\n");
  MatchAttribute(context, "Part", "P-1");
  EXPECT_EQ(1, context->attributesFound);
  MatchAttribute(context, "NONE", "X");
  MatchAttribute(context, "QT", "X");    // a prefix of a tag is another tag
  MatchAttribute(context, "QTYY", "X");  // and so is a longer one
  MatchAttribute(context, "qty", "7");
  EXPECT_STREQ("P-1", context->attributeValues[0].text);
  EXPECT_STREQ("7", context->attributeValues[1].text);
  EXPECT_STREQ("", context->attributeValues[2].text);
  EXPECT_STREQ("", context->attributeValues[3].text);
  ClearAttributeValues(context);
  for (const AttributeValue& value : context->attributeValues) EXPECT_STREQ("", value.text);
}

// Tags alike in their first bytes, their last or their length each find their own column,
// however often they come, and a column found before is not kept for another template.
TEST_F(NamesAndValuesTest, TagsAlikeFindTheirOwnColumns) {
  UseTemplate("DESCRIPTION1 C005000\nDESCRIPTXON1 C005000\nXESCRIPTION2 C005000\nDESC C005000\n");
  for (int round = 0; round < 3; ++round) {
    ClearAttributeValues(context);
    MatchAttribute(context, "DESCRIPTION1", "a");
    MatchAttribute(context, "DESCRIPTXON1", "b");
    MatchAttribute(context, "xescription2", "c");
    MatchAttribute(context, "DESC", "d");
    MatchAttribute(context, "DESCR", "e");
    EXPECT_STREQ("a", context->attributeValues[0].text);
    EXPECT_STREQ("b", context->attributeValues[1].text);
    EXPECT_STREQ("c", context->attributeValues[2].text);
    EXPECT_STREQ("d", context->attributeValues[3].text);
  }
  UseTemplate("DESC C005000\nDESCRIPTION1 C005000\n");
  ForgetColumnMemos(context);
  MatchAttribute(context, "DESCRIPTION1", "a");
  EXPECT_STREQ("a", context->attributeValues[1].text);
}

// The clear empties every value given since the last, past the 64th column too.
TEST_F(NamesAndValuesTest, ClearEmptiesTheValuesOfAnyColumn) {
  std::string content;
  for (int column = 0; column < 70; ++column)
    content += "T" + std::to_string(column) + " C005000\n";
  UseTemplate(content);
  for (const char* tag : {"T1", "T63", "T64", "T69"}) {
    for (int round = 0; round < 2; ++round) {
      ClearAttributeValues(context);
      MatchAttribute(context, tag, "v");
      MatchAttribute(context, "T2", "w");
      ClearAttributeValues(context);
      for (const AttributeValue& value : context->attributeValues) {
        EXPECT_STREQ("", value.text) << tag;
        EXPECT_FALSE(value.present) << tag;
      }
    }
  }
}

TEST_F(NamesAndValuesTest, NoMatchLeavesTheFlagAndValuesAlone) {
  UseTemplate("PART C010000\n\xC4R C010000\n");
  MatchAttribute(context, "QTY", "7");
  MatchAttribute(context, "\xE4R", "7");  // only a to z are compared without regard to case
  // Without the look at the length and the first character, the index alone says the same.
  const std::string longTag(40, 'P');
  for (const char* tag : {"QTY", "\xE4R", "", "PAR", "PARTS", "TRAP", longTag.c_str()})
    MatchLikelyAttribute(context, tag, "7");
  EXPECT_EQ(0, context->attributesFound);
  EXPECT_STREQ("", context->attributeValues[0].text);
}

TEST_F(NamesAndValuesTest, ValueIsCutAt256Characters) {
  UseTemplate("PART C010000\n");
  const std::string longValue(300, 'v');
  MatchAttribute(context, "PART", longValue.c_str());
  EXPECT_EQ(std::string(256, 'v'), context->attributeValues[0].text);
  MatchAttribute(context, "PART", "  spaced  ");
  EXPECT_STREQ("  spaced  ", context->attributeValues[0].text);
  // Every length is copied whole, each byte to its place, over a longer value before it.
  for (size_t length = 0; length <= 40; ++length) {
    MatchAttribute(context, "PART", std::string(64, '#'));
    std::string value;
    for (size_t i = 0; i < length; ++i) value += static_cast<char>('A' + i % 26 + (i / 26) * 6);
    MatchAttribute(context, "PART", value);
    EXPECT_EQ(value, context->attributeValues[0].text);
    EXPECT_EQ(length, context->attributeValues[0].length);
  }
}

}  // namespace
