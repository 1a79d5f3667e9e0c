// The csv and jsonl field texts and the code pages that turn drawing texts into UTF-8.
#include "extract/csv_jsonl_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "extract/codepage.h"

namespace {

std::string Utf8(std::string_view bytes, Codepage codepage) {
  std::string out;
  AppendAsUtf8(bytes, codepage, &out);
  return out;
}

TEST(CodepageTest, DrawingSignsAndLettersBecomeTheirCharacters) {
  struct Case {
    const char* bytes;
    Codepage codepage;
    const char* utf8;
  };
  const Case cases[] = {
      {"\x9D"
       "25 \xF1"
       "0.1\xF8",
       Codepage::kCp850, "Ø25 ±0.1°"},
      {"\xF1\xF8\xFD\x9B", Codepage::kCp437, "±°²¢"},  // cp437 has ¢ where cp850 has ø
      {"\x9B", Codepage::kCp850, "ø"},
      {"\xE1\xB3\x80", Codepage::kCp437, "ß│Ç"},
      {"\xD8\xB1\xB0\x80", Codepage::kCp1252, "Ø±°€"},
      {"\x81\x8D", Codepage::kCp1252, "\xC2\x81\xC2\x8D"},  // unassigned: the C1 controls
      {"\xD8\xFF", Codepage::kLatin1, "Øÿ"},
      {"plain ASCII, \"quoted\"\r\n", Codepage::kCp850, "plain ASCII, \"quoted\"\r\n"},
      {"", Codepage::kCp850, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(c.bytes, c.codepage), c.utf8) << c.bytes;
  }
}

TEST(CodepageTest, Utf8KeepsValidSequencesAndReplacesEveryInvalidByte) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const std::string replacement = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"Ø ± ° € \xF0\x9F\x98\x80", "Ø ± ° € \xF0\x9F\x98\x80"},
      {"\xD8", replacement},                                      // a cp1252 Ø alone
      {"a\xC3", "a" + replacement},                               // cut off at the end
      {"\xC0\xAF", replacement + replacement},                    // overlong
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {"\xE2\x82x", replacement + replacement + "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(c.bytes, Codepage::kUtf8), c.utf8);
  }
}

TEST(CodepageTest, NamesAreFoundInAnyCaseAndListedForMessages) {
  Codepage codepage = Codepage::kUtf8;
  EXPECT_TRUE(FindCodepage("CP437", &codepage));
  EXPECT_EQ(codepage, Codepage::kCp437);
  EXPECT_TRUE(FindCodepage("Windows-1252", &codepage));
  EXPECT_EQ(codepage, Codepage::kCp1252);
  EXPECT_TRUE(FindCodepage("utf-8", &codepage));
  EXPECT_EQ(codepage, Codepage::kUtf8);
  EXPECT_FALSE(FindCodepage("cp85", &codepage));
  EXPECT_FALSE(FindCodepage("", &codepage));
  EXPECT_EQ(CodepageNames(), "cp850, cp437, cp1252, latin1 or utf8");
}

TEST(CsvTextTest, QuotesOnlyWhatRfc4180Asks) {
  struct Case {
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {"PUMP", "PUMP"},
      {"", ""},
      {" spaced ", " spaced "},
      {"a,b", "\"a,b\""},
      {"12\" pipe", "\"12\"\" pipe\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"semi;colon 'apostrophe'", "semi;colon 'apostrophe'"},
  };
  for (const Case& c : cases) {
    std::string line;
    AppendCsvText(c.text, &line);
    EXPECT_EQ(line, c.field) << c.text;
  }
}

TEST(JsonTextTest, StringsEscapeQuotesBackslashesAndControls) {
  std::string line;
  AppendJsonString(std::string("a\"b\\c\n\r\t\x01\x1f\x7f Ø\0", 15), &line);
  EXPECT_EQ(line, "\"a\\\"b\\\\c\\n\\r\\t\\u0001\\u001f\x7f Ø\\u0000\"");  // a NUL too
}

TEST(JsonTextTest, NumbersKeepTheTemplateDigitsAndNonFiniteValuesAreNull) {
  struct Case {
    double value;
    int precision;
    const char* csv;
    const char* json;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {12.5, 3, "12.500", "12.500"},
      {-3.25, 3, "-3.250", "-3.250"},
      {4, 0, "4", "4"},
      {0.5, 0, "0", "0"},
      {-0.0, 2, "-0.00", "-0.00"},
      {1.0 / 3, 12, "0.3333333333", "0.3333333333"},
      {2.5, -1, "2", "2"},
      {inf, 2, "inf", "null"},
      {-inf, 2, "-inf", "null"},
      {std::nan(""), 1, "nan", "null"},
  };
  for (const Case& c : cases) {
    std::string csv, json;
    AppendNumberText(c.value, c.precision, &csv);
    AppendJsonNumber(c.value, c.precision, &json);
    EXPECT_EQ(csv, c.csv) << c.value;
    EXPECT_EQ(json, c.json) << c.value;
  }
}

}  // namespace
