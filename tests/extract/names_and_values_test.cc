// Name lookups by table position, handle texts, and attribute values offered to the columns.
#include <cstring>

#include "extract/attribute_values.h"
#include "extract/extract_file_fixture.h"

namespace {

using NamesAndValuesTest = ExtractFileTest;

TEST_F(NamesAndValuesTest, LookupFindsTheNameOfItsTablePosition) {
  for (int32_t position : {1, 2, 5, 9, 10, 400}) {
    AppendNameIndex(&blockNames, ("B" + std::to_string(position)).c_str(), position);
  }
  struct {
    int32_t index;
    const char* name;
  } cases[] = {{1, "B1"}, {5, "B5"}, {400, "B400"}, {0, ""}, {3, ""}, {401, ""}, {-1, ""}};
  for (const auto& c : cases) {
    std::strcpy(nameLookupBuffer, "STALE");
    LookupName(&blockNames, c.index);
    EXPECT_STREQ(c.name, nameLookupBuffer) << c.index;
  }
  LookupName(&layerNames, 1);  // an empty list
  EXPECT_STREQ("", nameLookupBuffer);
}

TEST_F(NamesAndValuesTest, LookupCutsANameToTheBuffer) {
  AppendNameIndex(&layerNames, std::string(100, 'L').c_str(), 0);
  LookupName(&layerNames, 0);
  EXPECT_EQ(std::string(kNameLookupSize - 1, 'L'), nameLookupBuffer);
  FreeNameIndexList(&layerNames);
  LookupName(&layerNames, 0);
  EXPECT_STREQ("", nameLookupBuffer);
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
    FormatHandleText(c.handle, text);
    EXPECT_STREQ(c.text, text);
  }
}

TEST_F(NamesAndValuesTest, MatchGivesTheValueToTheFirstColumnWithTheTag) {
  UseTemplate("PART C010000\nQTY N005000\npart C010000\nOTHER C010000\n");
  MatchAttribute("Part", "P-1");
  EXPECT_EQ(1, extractSettings.attributesFound);
  MatchAttribute("NONE", "X");
  MatchAttribute("QT", "X");    // a prefix of a tag is another tag
  MatchAttribute("QTYY", "X");  // and so is a longer one
  MatchAttribute("qty", "7");
  EXPECT_STREQ("P-1", attributeFields[0].value);
  EXPECT_STREQ("7", attributeFields[1].value);
  EXPECT_STREQ("", attributeFields[2].value);
  EXPECT_STREQ("", attributeFields[3].value);
  ClearAttributeValues();
  for (const AttributeField& column : attributeFields) EXPECT_STREQ("", column.value);
}

TEST_F(NamesAndValuesTest, NoMatchLeavesTheFlagAndValuesAlone) {
  UseTemplate("PART C010000\n\xC4R C010000\n");
  MatchAttribute("QTY", "7");
  MatchAttribute("\xE4R", "7");  // only a to z are compared without regard to case
  EXPECT_EQ(0, extractSettings.attributesFound);
  EXPECT_STREQ("", attributeFields[0].value);
}

TEST_F(NamesAndValuesTest, ValueIsCutAt256Characters) {
  UseTemplate("PART C010000\n");
  const std::string longValue(300, 'v');
  MatchAttribute("PART", longValue.c_str());
  EXPECT_EQ(std::string(256, 'v'), attributeFields[0].value);
  MatchAttribute("PART", "  spaced  ");
  EXPECT_STREQ("  spaced  ", attributeFields[0].value);
}

}  // namespace
