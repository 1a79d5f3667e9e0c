// The csv and jsonl field texts and the code pages that turn drawing texts into UTF-8.
#include "extract/csv_jsonl_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "extract/codepage.h"
#include "extract/modern_record_writer.h"

namespace {

// Starts from an empty string because AppendAsUtf8 adds to what its output already holds, so each
// comparison below sees the conversion of these bytes alone.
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
  // The first literal is split because a hex escape takes every hex digit that follows it:
  // "\x9D25" would be read as one escape, not as the byte 0x9D and the text 25. The same bytes
  // stand under several pages on purpose, such as 0x9B, which is ø in cp850 and ¢ in cp437.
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
      {"\xA5\xE7\xAC\xFD", Codepage::kCp852, "ąšČř"},
      {"\x80\xAF\xE0\xF0", Codepage::kCp866, "АпрЁ"},
      {"\x9A\xB9\xE8\xA3", Codepage::kCp1250, "šąčŁ"},
      {"\xC0\xFF\xA8\x88", Codepage::kCp1251, "АяЁ€"},
      {"\x81\x98", Codepage::kCp1250, "\xC2\x81\xC2\x98"},          // unassigned: the C1 controls
      {"\xAA\xD2", Codepage::kCp1253, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // unassigned: U+FFFD
      {"plain ASCII, \"quoted\"\r\n", Codepage::kCp850, "plain ASCII, \"quoted\"\r\n"},
      {"", Codepage::kCp850, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(c.bytes, c.codepage), c.utf8) << c.bytes;
  }
}

// An invalid sequence yields one replacement for each of its bytes, not one for the whole, and
// reading goes on at the next byte. In "\xE2\x82x" the first byte announces three, the second fits
// and the x does not, so two replacements are followed by the x itself. F4 90 80 80 is well formed
// in shape but would be U+110000, one past the last code point, and so gives four.
TEST(CodepageTest, Utf8KeepsValidSequencesAndReplacesEveryInvalidByte) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  // U+FFFD in UTF-8: three bytes of output for one byte of input, so replaced text grows.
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
  const std::pair<const char*, Codepage> found[] = {
      {"CP437", Codepage::kCp437},    {"Windows-1252", Codepage::kCp1252},
      {"utf-8", Codepage::kUtf8},     {"852", Codepage::kCp852},
      {"ibm866", Codepage::kCp866},   {"ANSI_1250", Codepage::kCp1250},
      {"ansi_874", Codepage::kCp874}, {"iso-8859-1", Codepage::kLatin1},
  };
  for (const auto& [name, expected] : found) {
    // Given a value before the lookup so that the comparison after a failed EXPECT_TRUE does not
    // read an unset variable.
    Codepage codepage = Codepage::kUtf8;
    EXPECT_TRUE(FindCodepage(name, &codepage)) << name;
    EXPECT_EQ(codepage, expected) << name;
    EXPECT_TRUE(CodepageAvailable(codepage)) << name;
  }
  // The double-byte pages and cp1255, whose hosts' converters disagree, are not taken.
  for (const char* name :
       {"cp85", "", "cp", "windows-850", "ANSI_932", "cp1255", "big5", "cp00850", "cp850x"}) {
    // Left unset, as only the return value counts for a refused name; nothing may read it
    // afterwards.
    Codepage codepage;
    EXPECT_FALSE(FindCodepage(name, &codepage)) << name;
  }
  // The whole list is compared, order and the closing "or" included, so a page added or removed
  // must be changed here too, and in the hash table of the next test if the page is one of the cp
  // pages.
  EXPECT_EQ(CodepageNames(),
            "cp850, cp437, cp852, cp855, cp857, cp860, cp861, cp863, cp864, cp865, cp866, "
            "cp869, cp874, cp1250, cp1251, cp1252, cp1253, cp1254, cp1256, cp1257, latin1 or "
            "utf8");
}

// The pages the host's converter turns into characters give the same characters on every host:
// a hash of the UTF-8 of all 128 high bytes, the same on Linux (iconv) and Windows
// (MultiByteToWideChar).
TEST(CodepageTest, EveryPageGivesTheSameCharactersOnEveryHost) {
  // The bytes 0x80 to 0xFF in ascending order. The counter is an int because one of eight bits
  // could never reach the end value 0x100.
  std::string high;
  for (int byte = 0x80; byte < 0x100; ++byte) high.push_back(static_cast<char>(byte));
  // Holds each page that CodepageNames lists except latin1 and utf8. A changed hash means that at
  // least one of the 128 characters of that page, or its replacement, came out differently.
  const std::pair<const char*, uint64_t> pages[] = {
      {"cp850", 0x960A3B68594DBC63u},  {"cp437", 0x746E5C4C9C99537Bu},
      {"cp852", 0x9A102F22E9561734u},  {"cp855", 0x14991EB211975F81u},
      {"cp857", 0xFD328EA0DB14A7F5u},  {"cp860", 0xCA8385E2C645C745u},
      {"cp861", 0x5AA8F3AF1E5DD508u},  {"cp863", 0xB633CCEDFBCFA9C5u},
      {"cp864", 0x53363AFF24536388u},  {"cp865", 0x9040BF4019666E7Bu},
      {"cp866", 0x1FC2571F04806DCAu},  {"cp869", 0x4BE110CE9A9B7113u},
      {"cp874", 0x54FE9749B6D19313u},  {"cp1250", 0x6CCEF6573D6D9235u},
      {"cp1251", 0x9448B7D066A753A5u}, {"cp1252", 0x29CCFE220DC0C01Au},
      {"cp1253", 0xDED5F7D24E4DC710u}, {"cp1254", 0x29E5A164D75B4794u},
      {"cp1256", 0xE1F9D9190525E0CBu}, {"cp1257", 0x879C25A3BA7F16CEu},
  };
  for (const auto& [name, hash] : pages) {
    Codepage codepage;
    // Ends the test on failure, since the page would otherwise be used below without having been
    // set.
    ASSERT_TRUE(FindCodepage(name, &codepage)) << name;
    // 64-bit FNV-1a: each byte is xored in, then the sum is multiplied by the prime, wrapping
    // modulo 2^64. The cast to uint8_t matters, as a plain char may be signed and a high byte
    // would then be sign-extended and flip the upper bits as well, giving other hashes on hosts
    // where char is unsigned.
    uint64_t fnv = 0xCBF29CE484222325u;
    for (char c : Utf8(high, codepage)) fnv = (fnv ^ static_cast<uint8_t>(c)) * 0x100000001B3u;
    EXPECT_EQ(fnv, hash) << name;
  }
}

// A field is quoted only when it holds a comma, a quote, a CR or an LF, and quotes inside are
// doubled: 12" pipe becomes "12"" pipe". Outer spaces, semicolons and apostrophes leave it bare,
// and an empty text stays an empty field without quotes.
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
  // The explicit length of 15 carries the final NUL into the string, which would otherwise end
  // before it; Ø counts as two of these bytes. 0x7F is expected unchanged, because JSON demands
  // escapes only for controls below 0x20.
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
  // Ties go to the even digit, so 0.5 without decimals is 0 and 2.5 is 2. A precision of -1 acts
  // like 0, and 12 gives only ten decimals. Negative zero keeps its sign. JSON has no notation for
  // infinities and NaN, hence null there, while csv spells them out.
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

// A line written straight into the output has the bytes of the same line's cells formatted one by
// one: over texts that need no escaping, texts that do, texts the code page converts, formulas,
// numbers and fields without a value, in csv with several delimiters and in jsonl.
TEST(ModernLineTest, WrittenStraightAsTheCellsFormatIt) {
  const std::string_view texts[] = {
      "PUMP", "", "a,b", "semi;colon", "12\" pipe", "two\r\nlines", "back\\slash",
      std::string_view("nul\0tab\t", 8), "=1+2", "-5", "@A",
      "\x9D"
      "25 \xF1"
      "0.1",
      "\xD8\xFF", "ends in high \xE9", "123.5", "  ", "not 7",
      // Lengths about a word of eight, and what needs care in
      // its first, middle or last bytes.
      "a", "\"", "\\", "seven77", "exactly8", "nine99999", "sixteen-bytes-16", "seventeen-bytes-1",
      "quote at 9\" and on", "late high byte, past sixteen \x81", "ctrl\x01", "\x1F",
      "tab\tand\x0Bvt", "\xC3\xA9t\xC3\xA9", "cut \xE2\x82", "\xE9=starts high"};
  // The same texts are read once as text and once as a number, so values such as "123.5" and "not
  // 7" go through both ways of writing an attribute.
  const FieldSource attributeSources[] = {FieldSource::kAttributeText,
                                          FieldSource::kAttributeNumber};
  InsertSnapshot insert;
  insert.insertPoint = {12.5, -0.25, 0};
  // Puts a value that JSON cannot express among the insertion's numbers, so that the null form is
  // compared within a whole line too.
  insert.rotation = std::numeric_limits<double>::infinity();
  for (const bool jsonLines : {false, true}) {
    // The letter as a delimiter makes ordinary texts such as "back\slash" hold the delimiter, so
    // quoting must follow the delimiter in use and not a fixed set of punctuation.
    for (const char delimiter : {',', ';', 'a', '\t'}) {
      for (const bool escapeFormulas : {false, true}) {
        for (const Codepage codepage :
             {Codepage::kCp850, Codepage::kUtf8, Codepage::kLatin1, Codepage::kCp1251}) {
          for (const std::string_view text : texts) {
            for (const FieldSource source : attributeSources) {
              ModernLineForm form;
              form.jsonLines = jsonLines;
              form.delimiter = delimiter;
              form.escapeFormulas = escapeFormulas;
              form.codepage = codepage;
              form.fieldNames = {"BL:NAME", "BL:X", "BL:ORIENT", "KEY\x9D",
                                 "GONE",    "SAME", "BL:LEVEL",  "BL:HANDLE"};
              // Runs parallel to fieldNames and to plan.fields below, eight entries each, so a
              // field added to one must be added at the same place in the others. The sixth is the
              // one that is not shown.
              form.fieldShown = {true, true, true, true, true, false, true, true};
              LinePlan plan;
              // For an attribute the second value is its index in the arrays below, for an
              // insertion number it says which one. The fourth and sixth fields read attribute 0,
              // which has the text; the fifth reads attribute 1, which is not present.
              plan.fields = {{FieldSource::kBlockName, 0, 8, 0},
                             {FieldSource::kInsertNumber, kInsertX, 8, 3},
                             {FieldSource::kInsertNumber, kInsertOrient, 8, 1},
                             {source, 0, 10, 2},
                             {source, 1, 10, 2},
                             {source, 0, 10, 2},
                             {FieldSource::kNothing, 0, 0, 0},
                             {FieldSource::kHandle, 0, 8, 0}};
              // LineValues refers to these arrays instead of owning them, so they have to live
              // until both writes below are done.
              const std::string_view attributes[] = {text, {}};
              const bool present[] = {true, false};
              LineValues values;
              values.blockName = text;
              values.handle = "2F";
              values.insert = &insert;
              values.attributes = attributes;
              values.present = present;

              OutputBytes written;
              WriteModernLine(plan, form, codepage, values, &written);
              // With cells set, the same call writes the line as cells, which TakeCellLine reads
              // back. The flag is cleared again before AppendModernLine formats them, so that it
              // sees the form the straight line was written with.
              form.cells = true;
              OutputBytes cellBytes;
              WriteModernLine(plan, form, codepage, values, &cellBytes);
              form.cells = false;
              // Only a view into cellBytes, which therefore must stay unchanged while the cells
              // are taken and formatted.
              std::string_view rest(cellBytes.data.get(), cellBytes.size);
              std::vector<ModernCell> cells;
              ASSERT_TRUE(TakeCellLine(&rest, &cells));
              std::string expected;
              AppendModernLine(form, cells.data(), cells.size(), &expected);
              EXPECT_EQ(std::string_view(written.data.get(), written.size), expected)
                  << text << (jsonLines ? " jsonl" : " csv") << delimiter << escapeFormulas;
            }
          }
        }
      }
    }
  }
}

// Keys longer than the bytes a step holds before its value, texts about as long as the room a
// field makes for itself and beyond, a byte that needs care where only a middle word of the text
// holds it, formulas that need care: many lines one after another in one output, as the cells
// format them.
TEST(ModernLineTest, LongKeysAndTextsWrittenAsTheCellsFormatThem) {
  std::vector<std::string> texts = {"",
                                    "short",
                                    std::string(328, 'x'),
                                    std::string(329, 'x'),
                                    std::string(330, 'x'),
                                    std::string(1000, 'y') + "\"",
                                    std::string(20000, 'z'),
                                    "=SUM(\"A\")",
                                    "-\xE9"};
  // Each text has 20 bytes with the special one at index 10: outside the first eight bytes and
  // also outside the last eight, which begin at index 12. A check of the two ends alone would miss
  // it.
  for (const char c : {'"', '\\', '\x1F', '\x7F', '\x80', '\xFF', ',', ';', '\t', '\r'})
    texts.push_back(std::string("0123456789") + c + "bcdefghij");
  LinePlan plan;
  ModernLineForm form;
  // A key of k bytes stands in a run of k + 5 before a text (the comma, the quotes, the colon, the
  // text's quote), k + 6 for the first: runs of 16 and 17, 32 and 33, and longer.
  for (const size_t length : {11u, 12u, 27u, 28u, 45u}) {
    // The high byte gives every key a character to convert, and the letter added after it keeps
    // the four keys of one length distinct.
    const std::string key = std::string(length - 1, 'K') + "\x9D";
    form.fieldNames.push_back(key + "T");
    plan.fields.push_back({FieldSource::kAttributeText, 0, 10, 0});
    form.fieldNames.push_back(key + "A");  // not carried: null in place of a quoted text
    plan.fields.push_back({FieldSource::kAttributeText, 1, 10, 0});
    form.fieldNames.push_back(key + "X");
    plan.fields.push_back({FieldSource::kInsertNumber, kInsertX, 8, 2});
    form.fieldNames.push_back(key + "N");
    plan.fields.push_back({FieldSource::kAttributeNumber, 1, 8, 2});
  }
  InsertSnapshot insert;
  insert.insertPoint = {-7.125, 3, 0};
  const bool present[] = {true, false};
  for (const bool jsonLines : {false, true}) {
    for (const char delimiter : {',', ';'}) {
      for (const Codepage codepage : {Codepage::kCp850, Codepage::kUtf8}) {
        form.jsonLines = jsonLines;
        form.delimiter = delimiter;
        form.codepage = codepage;
        // Ties formula escaping to the semicolon runs, so both settings are covered without
        // another loop; "=SUM("A")" and the text starting with a minus are what it acts on.
        form.escapeFormulas = delimiter == ';';
        // Shared by all texts, so later lines are appended behind earlier ones, the one of 20000
        // bytes included, and expected grows alongside it. The cell output is new for each text
        // instead, as it is to hold just one line.
        OutputBytes written;
        std::string expected;
        for (const std::string& text : texts) {
          const std::string_view attributes[] = {text, {}};
          LineValues values;
          values.insert = &insert;
          values.attributes = attributes;
          values.present = present;
          form.cells = false;
          WriteModernLine(plan, form, codepage, values, &written);
          form.cells = true;
          OutputBytes cellBytes;
          WriteModernLine(plan, form, codepage, values, &cellBytes);
          std::string_view rest(cellBytes.data.get(), cellBytes.size);
          std::vector<ModernCell> cells;
          ASSERT_TRUE(TakeCellLine(&rest, &cells));
          form.cells = false;
          AppendModernLine(form, cells.data(), cells.size(), &expected);
        }
        EXPECT_EQ(std::string_view(written.data.get(), written.size), expected)
            << (jsonLines ? "jsonl" : "csv") << delimiter << CodepageName(codepage);
      }
    }
  }
}

TEST(ModernLineTest, EveryInsertionNumberTakesItsOwnValue) {
  ModernLineForm form;
  LinePlan plan;
  // Relies on the enumerators being consecutive from kInsertX, which is 0 as the key N0 shows, to
  // kInsertZExtrude, ten in all.
  for (uint16_t which = kInsertX; which <= kInsertZExtrude; ++which) {
    form.fieldNames.push_back("N" + std::to_string(which));
    plan.fields.push_back({FieldSource::kInsertNumber, which, 4, 1});
  }
  InsertSnapshot insert;
  // Ten different values in the order of the enumerators, each one more than its number: N3 is the
  // rotation, 4.0. Two numbers mixed up would therefore show in the line.
  insert.insertPoint = {1, 2, 3};
  insert.rotation = 4;
  insert.scale = {5, 6, 7};
  insert.extrusion = {8, 9, 10};
  LineValues values;
  values.insert = &insert;
  for (const bool jsonLines : {false, true}) {
    form.jsonLines = jsonLines;
    OutputBytes written;
    WriteModernLine(plan, form, kDefaultCodepage, values, &written);
    // No fieldShown is set here and every field is still written. A csv line ends in CR LF, a
    // jsonl line in LF alone.
    EXPECT_EQ(std::string_view(written.data.get(), written.size),
              jsonLines ? "{\"N0\":1.0,\"N1\":2.0,\"N2\":3.0,\"N3\":4.0,\"N4\":5.0,\"N5\":6.0,"
                          "\"N6\":7.0,\"N7\":8.0,\"N8\":9.0,\"N9\":10.0}\n"
                        : "1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10.0\r\n");
  }
}

}  // namespace
