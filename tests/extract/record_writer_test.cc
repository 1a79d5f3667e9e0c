// The record writer: SDF and CDF lines byte for byte, text and number fields, number digits.
#include "extract/record_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "extract/extract_file_fixture.h"
#include "extract/number_text.h"

namespace {

// Each column line gives a name, C for text or N for a number, three digits of width and three of
// decimals, so N010003 is 10 wide with 3 decimals. Names with BL: take values of the insertion,
// the plain ones take attribute texts in template order. The C: lines set the delimiter and quote
// of CDF lines.
constexpr char kPumpTemplate[] =
    "BL:NAME C008000\n"
    "BL:X N010003\n"
    "BL:Y N010003\n"
    "BL:HANDLE C008000\n"
    "PART_NO C012000\n"
    "QTY N005000\n"
    "C:DELIM ;\n"
    "C:QUOTE '\n";

// The tests fill the context by hand in place of reading a drawing, run the writer over the plan
// of the parsed template and compare the bytes it wrote. Written() gives the whole file so far, so
// a test that writes twice expects both lines.
class RecordWriterTest : public ExtractFileTest {
 protected:
  /// The PUMP insertion: block 3 named PUMP, at (12.5, -3.25), handle 012A, two attributes.
  void SetUpPump() {
    UseTemplate(kPumpTemplate);
    // The snapshot holds the block's index and not its name, so the name must be listed under the
    // same number, 3, for BL:NAME to find it.
    AppendNameIndex(&context->blockNames, "PUMP", 3);
    context->insertSnapshot.blockIndex = 3;
    context->insertSnapshot.insertPoint = {12.5, -3.25, 0.0};
    std::strcpy(context->insertSnapshot.handleText, "012A");
    // The slots count attribute columns alone: PART_NO is 0 and QTY is 1, although they are the
    // fifth and sixth columns of the template.
    SetAttributeText(&context->attributeValues[0], "P-100");
    SetAttributeText(&context->attributeValues[1], "4");
  }
};

TEST_F(RecordWriterTest, PumpLineInSdfAndCdf) {
  SetUpPump();
  WriteExtractRecord(context, run->lineTemplate.plan);
  const std::string sdf = "PUMP        12.500    -3.250012A    P-100           4";
  // The widths add up to 8 + 10 + 10 + 8 + 12 + 5 = 53. SDF puts nothing between columns, so a
  // field of the wrong width would shift all that follow.
  ASSERT_EQ(53u, sdf.size());
  EXPECT_EQ(sdf + "\r\n", Written());

  context->outputFormat = kOutputCdf;
  WriteExtractRecord(context, run->lineTemplate.plan);
  // The delimiter is changed after the template was parsed, and the next line must already use it,
  // so it has to be read while writing.
  std::strcpy(run->lineTemplate.delimiter, ",");
  WriteExtractRecord(context, run->lineTemplate.plan);
  // In CDF a number after another field gets a blank where a minus would stand: 12.5 gives ";
  // 12.500" and -3.25 gives ";-3.250". The column widths add no padding here.
  EXPECT_EQ(sdf + "\r\n" +
                "'PUMP'; 12.500;-3.250;'012A';'P-100'; 4\r\n"
                "'PUMP', 12.500,-3.250,'012A','P-100', 4\r\n",
            Written());
}

TEST_F(RecordWriterTest, EmptyDelimiterAndQuote) {
  SetUpPump();
  context->outputFormat = kOutputCdf;
  run->lineTemplate.delimiter[0] = '\0';
  run->lineTemplate.quote[0] = '\0';
  WriteExtractRecord(context, run->lineTemplate.plan);
  // The blank before a number that is not negative does not depend on the delimiter: it still
  // parts PUMP from 12.500, while -3.250 follows directly.
  EXPECT_EQ("PUMP 12.500-3.250012AP-100 4\r\n", Written());
}

TEST_F(RecordWriterTest, UnmatchedColumnsAndUnknownNamesWriteEmptyFields) {
  UseTemplate("BL:NAME C006000\nBL:LAYER C003000\nBL:HANDLE C004000\nTAG C004000\nN N006002\n");
  AppendNameIndex(&context->blockNames, "PUMP", 1);
  AppendNameIndex(&context->layerNames, "0", 0);
  context->insertSnapshot.blockIndex = 2;  // skipped from the name list
  context->insertSnapshot.layerIndex = 0;
  WriteExtractRecord(context, run->lineTemplate.plan);
  context->outputFormat = kOutputCdf;
  WriteExtractRecord(context, run->lineTemplate.plan);
  // Block index 2 is not in the name list, so BL:NAME is six blanks in SDF and '' in CDF, while
  // layer index 0 is found and gives the name 0. TAG and N have no attribute text: the text column
  // is empty and the number column reads as 0.00.
  EXPECT_EQ(
      "      0            0.00\r\n"
      "'','0','','', 0.00\r\n",
      Written());
}

TEST_F(RecordWriterTest, LevelOrNumberFirstWritesNothingButCountsAsAField) {
  UseTemplate("BL:LEVEL C005000\nBL:X N005001\nBL:NUMBER N005000\nT C003000\n");
  context->insertSnapshot.insertPoint.x = 2.0;
  SetAttributeText(&context->attributeValues[0], "ABCD");
  WriteExtractRecord(context, run->lineTemplate.plan);
  context->outputFormat = kOutputCdf;
  WriteExtractRecord(context, run->lineTemplate.plan);
  // BL:LEVEL leaves no blanks for its width of 5, yet the CDF line starts with a comma, because
  // BL:X sees a field before it. BL:NUMBER adds no comma of its own, so a single one stands
  // between 2.0 and 'ABC'. ABCD is cut to its 3 columns.
  EXPECT_EQ("  2.0ABC\r\n, 2.0,'ABC'\r\n", Written());
}

TEST_F(RecordWriterTest, EveryBlockFieldTakesItsOwnValue) {
  UseTemplate(
      "BL:DWGNAME C008000\nBL:Z N004001\nBL:ORIENT N004001\nBL:XSCALE N004001\n"
      "BL:YSCALE N004001\nBL:ZSCALE N004001\nBL:XEXTRUDE N004001\nBL:YEXTRUDE N004001\n"
      "BL:ZEXTRUDE N004001\nT C001000\n");
  // The folder and the extension do not reach the field: BL:DWGNAME gives FLOOR1, padded to 8.
  SetExtractDrawingName(context, "C:\\WORK\\FLOOR1.DWG");
  // The values 1 to 8 all differ, so a field that took its neighbour's value would show in the
  // line. T has no attribute text and gives the one blank at the end.
  context->insertSnapshot.insertPoint.z = 1.0;
  context->insertSnapshot.rotation = 2.0;
  context->insertSnapshot.scale = {3.0, 4.0, 5.0};
  context->insertSnapshot.extrusion = {6.0, 7.0, 8.0};
  WriteExtractRecord(context, run->lineTemplate.plan);
  EXPECT_EQ("FLOOR1   1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 \r\n", Written());
}

TEST_F(RecordWriterTest, NumericColumnReadsTheValueAsANumber) {
  UseTemplate("A N008002\nB N008002\nC N008002\nD N008002\n");
  // Reading skips leading blanks and stops at the first character that cannot belong to the
  // number, so "  +4.5mm" gives 4.50. A text without a number gives 0.00, and the exponent of -1e2
  // is applied.
  const char* values[] = {"  +4.5mm", "abc", "", "-1e2"};
  for (int i = 0; i < 4; ++i) SetAttributeText(&context->attributeValues[i], values[i]);
  WriteExtractRecord(context, run->lineTemplate.plan);
  EXPECT_EQ("    4.50    0.00    0.00 -100.00\r\n", Written());
}

// One field written on its own: the output format, whether a field came before it, the
// template's settings, and what the field writes.
struct FieldCase {
  int16_t format;
  // When it is not 0, a CDF field starts with the delimiter, and a number that is not negative
  // gets a blank after that.
  int16_t fieldWritten;
  const char* delimiter;
  const char* quote;
  // Chooses the writer: true passes value, width and precision to WriteNumberField, false passes
  // text and width to WriteTextField.
  bool number;
  const char* text;  // text fields
  double value;      // number fields
  // SDF pads fields to this width. CDF uses it to cut texts and does not apply it to numbers.
  int16_t width;
  int16_t precision;
  const char* expected;
};

class FieldTest : public ExtractFileTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTest, WritesExactly) {
  const FieldCase& c = GetParam();
  // No template is parsed here. The settings it would give are put straight into the context and
  // the line template, and fieldWritten stands for an earlier field on the line.
  context->outputFormat = c.format;
  context->fieldWritten = c.fieldWritten;
  std::strcpy(run->lineTemplate.delimiter, c.delimiter);
  std::strcpy(run->lineTemplate.quote, c.quote);
  if (c.number) {
    WriteNumberField(context, c.value, c.width, c.precision);
  } else {
    WriteTextField(context, c.text, c.width);
  }
  EXPECT_EQ(c.expected, Written());
}

constexpr int16_t S = kOutputSdf;
constexpr int16_t C = kOutputCdf;
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// SDF cuts a text to its width and fills it with blanks on the right; CDF cuts but does not fill,
// and keeps its quotes even at width 0. So PUMPHOUSE at width 4 is PUMP in SDF and 'PUMP' in CDF.
// Characters inside the text are written unchanged even when they are quotes or commas, apart from
// the line feed.
INSTANTIATE_TEST_SUITE_P(
    TextFields, FieldTest,
    ::testing::Values(FieldCase{S, 0, ",", "'", false, "PUMP", 0, 8, 0, "PUMP    "},
                      FieldCase{S, 1, ",", "'", false, "PUMPHOUSE", 0, 4, 0, "PUMP"},
                      FieldCase{S, 1, ",", "'", false, "PUMP", 0, 0, 0, ""},
                      FieldCase{S, 0, ",", "'", false, "", 0, 3, 0, "   "},
                      FieldCase{C, 0, ",", "'", false, "PUMPHOUSE", 0, 4, 0, "'PUMP'"},
                      FieldCase{C, 1, ",", "'", false, "PUMP", 0, 8, 0, ",'PUMP'"},
                      FieldCase{C, 1, ",", "'", false, "PUMP", 0, 0, 0, ",''"},
                      FieldCase{C, 0, ",", "'", false, "PUMP", 0, 0, 0, "''"},
                      FieldCase{C, 1, ";", "\"", false, "A'B,C", 0, 9, 0, ";\"A'B,C\""},
                      FieldCase{C, 1, "", "", false, "AB", 0, 9, 0, "AB"},
                      // A negative width counts as 0.
                      FieldCase{S, 0, ",", "'", false, "PUMP", 0, -5, 0, ""},
                      FieldCase{C, 1, ",", "'", false, "PUMP", 0, -5, 0, ",''"},
                      // A line feed inside a text is written as the extract file's line end,
                      // and counts as one character of the width; so is a line feed mark.
                      FieldCase{S, 0, ",", "'", false, "A\nB", 0, 5, 0, "A\r\nB  "},
                      FieldCase{S, 0, ",", "'", false, "\n\nC", 0, 2, 0, "\r\n\r\n"},
                      FieldCase{C, 1, "\n", "\n", false, "A\nB", 0, 9, 0, "\r\n\r\nA\r\nB\r\n"}));

// SDF aligns numbers to the right and writes one that is too wide in full, since cutting it would
// change its value. Decimals stop at 10. In CDF the blank after the delimiter depends on the value
// being below zero, not on its sign bit: -0.5 gives ",-0.5", but -0.0 gives ", -0.0" with both
// blank and minus. The first field on a line gets no such blank.
INSTANTIATE_TEST_SUITE_P(
    NumberFields, FieldTest,
    ::testing::Values(
        FieldCase{S, 0, ",", "'", true, "", 12.5, 10, 3, "    12.500"},
        FieldCase{S, 1, ",", "'", true, "", -3.25, 4, 3, "-3.250"},  // wider than its field
        FieldCase{S, 0, ",", "'", true, "", 2.5, 0, 0, "2"},         // half to even
        FieldCase{S, 0, ",", "'", true, "", 3.5, 0, 0, "4"},
        FieldCase{S, 0, ",", "'", true, "", 1.0 / 3, 3, 12, "0.3333333333"},  // 10 places
        FieldCase{S, 0, ",", "'", true, "", 1.0 / 3, 3, 10, "0.3333333333"},
        FieldCase{S, 0, ",", "'", true, "", 1.5, 6, -2, "     2"},  // a negative precision: 0
        FieldCase{S, 0, ",", "'", true, "", 1.5, -6, 1, "1.5"},     // a negative width: 0
        FieldCase{S, 0, ",", "'", true, "", -0.0, 7, 3, " -0.000"},
        FieldCase{S, 0, ",", "'", true, "", kNan, 5, 2, "  nan"},
        FieldCase{S, 0, ",", "'", true, "", -kNan, 5, 2, " -nan"},
        FieldCase{S, 0, ",", "'", true, "", -kInf, 5, 2, " -inf"},
        FieldCase{C, 0, ",", "'", true, "", 4.0, 5, 0, "4"},
        FieldCase{C, 1, ",", "'", true, "", 4.0, 5, 0, ", 4"},
        FieldCase{C, 1, ",", "'", true, "", 0.0, 5, 1, ", 0.0"},
        FieldCase{C, 1, ",", "'", true, "", -0.5, 5, 1, ",-0.5"},
        FieldCase{C, 1, ",", "'", true, "", -0.0, 5, 1, ", -0.0"},
        FieldCase{C, 0, ",", "'", true, "", -0.5, 5, 1, "-0.5"},
        FieldCase{C, 1, "", "'", true, "", 7.0, 5, 0, " 7"},
        FieldCase{C, 1, ";", "'", true, "", kInf, 5, 0, "; inf"}));

TEST_F(RecordWriterTest, WideFieldsAreFilledWhole) {
  // 32767 is the largest width an int16_t can hold. One character is followed by 32766 blanks, and
  // the number that comes next has 299 blanks before its digit, so no inner buffer may shorten
  // either.
  WriteTextField(context, "X", 32767);
  WriteNumberField(context, 1.0, 300, 0);
  const std::string written = Written();
  EXPECT_EQ("X" + std::string(32766, ' ') + std::string(299, ' ') + "1", written);
}

// The digits of a number field are those of printf's "%.*f", whatever the value.
TEST(FormatFixedTest, GivesTheDigitsOfPrintf) {
  // The seed is fixed, so each run tests the same values and a failure can be repeated.
  std::mt19937_64 random(42);
  std::vector<double> values = {
      0.0, -0.0, 0.5, 1.5, 2.5, 0.125, 0.0625, 1e-320, 5e-324, 1e15, 1e16, 1e17, 1e22, 1e23, 1e300,
      1.7976931348623157e308, 9.2233720368547748e18, 9.2233720368547758e18, 0.045, 1.005,
      123456.785, 0.00000000005, 0.00000000015, 0.00000000025,
      // Where the digits of a whole part and its decimals fill one
      // word of eight, or pass it, and ties that carry into it.
      9999999.5, 99999999.5, 99999999.4999, 999999.9995, 99999.99949, 9999.99995, 1e7, 1e8, 1e9,
      12345678.0, 123456789.0, -0.0004, -0.5, -99999999.5, 0.375, 4503599627370496.5,
      9007199254740993.0, 18446744073709551615.0, 1.8446744073709552e16, 1.8446744073709552e13,
      2.2250738585072014e-308};
  for (int i = 0; i < 3000; ++i) {
    // Random bits reach every size of exponent, from subnormals to the largest values; infinities
    // and NaNs are dropped.
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
    // A whole number from -1000000 to 999999 over a power of two up to 2048 is exact in binary, so
    // many of these are true ties at some precision. 5/8 is 0.625, which at 2 decimals goes to the
    // even digit, 0.62. The cast to a signed type comes before the subtraction so that it can go
    // below zero.
    values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000000) - 1000000) /
                     static_cast<double>(1 << (random() % 12)));
    // The shift leaves 53 bits, as many as a double holds exactly, and ldexp scales them down by
    // up to 89 powers of two, which gives long decimal expansions.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -(int)(random() % 90)));
  }
  for (double value : values) {
    for (int precision = 0; precision <= 10; ++precision) {
      // The largest double has 309 digits before the point; with a sign, the point, 10 decimals
      // and the terminator that is 322 characters.
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*f", precision, value);
      char text[kNumberTextSize];
      size_t length = FormatFixed(value, precision, text);
      ASSERT_EQ(std::string(expected), std::string(text, length))
          << "value " << value << " precision " << precision;
    }
  }
  // Right-aligned in a field, the blanks and digits of "%*.*f" and nothing written before.
  for (double value : values) {
    for (int precision : {0, 2, 3, 7, 10}) {
      // 400 is wider than any of these numbers, so it is filled for every value, while 0 and 1
      // check that a long number is not cut.
      for (int width : {0, 1, 9, 17, 40, 400}) {
        char expected[800];
        std::snprintf(expected, sizeof expected, "%*.*f", width, precision, value);
        // One guard character stands before the field, and the formatter is given the place after
        // it. Filling from the right must stop at the field's start, or the guard is overwritten.
        std::vector<char> text(1 + 400 + kNumberTextSize + 16, '#');
        const size_t length = AlignedFixedFormatterFor(precision)(value, width, text.data() + 1);
        ASSERT_EQ(std::string(expected), std::string(text.data() + 1, length))
            << "value " << value << " precision " << precision << " width " << width;
        ASSERT_EQ('#', text[0]);
      }
    }
  }
}

TEST(AttributeNumberTest, ReadsDecimalNumbersAsStrtodDoes) {
  const char* texts[] = {"4",
                         "  +4.5mm",
                         "-1e2",
                         "\t\n 12.",
                         ".5",
                         "5.",
                         "1e",
                         "1e+",
                         "1.5e-3x",
                         "0012",
                         "-.25",
                         "1E3",
                         "3.14.15",
                         "1e400",
                         "-1e400",
                         "1e-400",
                         "2e-320",
                         "1e-5000",
                         "0.000000000000000000000000000000000000000000000001e-300",
                         "123456789012345678901234567890",
                         "4,5",
                         "1 000",
                         "-0",
                         "+-1",
                         "abc",
                         "",
                         "-",
                         ".",
                         "+.e1",
                         "e5"};
  for (const char* text : texts) {
    char* expectedEnd;
    const double expected = std::strtod(text, &expectedEnd);
    const char* end;
    const double got = AttributeNumber(text, &end);
    // The sign is compared on its own because 0.0 and -0.0 are equal to ==, and the text "-0" has
    // to keep its minus.
    EXPECT_EQ(std::signbit(expected), std::signbit(got)) << text;
    EXPECT_EQ(expected, got) << text;
    // The end shows how much was read: "1e" and "1e+" end after the 1, since an exponent without
    // digits is not part of the number, and "abc" ends where it starts.
    EXPECT_EQ(expectedEnd - text, end - text) << text;
    // Given its length, the value is read from exactly its bytes, with no terminator after it.
    const std::vector<char> bytes(text, text + std::strlen(text));
    const double fromBytes = AttributeNumber(std::string_view(bytes.data(), bytes.size()), &end);
    EXPECT_EQ(expected, fromBytes) << text;
    EXPECT_EQ(expectedEnd - text, end - bytes.data()) << text;
  }
  // A view of length 2 on "12345" is 12, so the digits beyond it must not be read. In the next
  // line the view holds just the point, which is no number and gives 0.
  EXPECT_EQ(12.0, AttributeNumber(std::string_view("12345", 2)));
  EXPECT_EQ(0.0, AttributeNumber(std::string_view(".5", 1)));
}

// Plain decimals of every length, with the point anywhere and text after them, as strtod reads
// them: the short ones are read without the full conversion.
TEST(AttributeNumberTest, PlainDecimalsAreReadAsStrtodReadsThem) {
  std::mt19937 random(7);
  // The endings test where reading stops: "e5" and "E-2" continue the number, a lone "e" does not,
  // and "." is either its last character or a second point.
  const char* const kAfter[] = {"", "", " mm", "e", "e5", ".", "x", "E-2"};
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 4 == 0 ? "-" : "";
    // Up to 25 digits is more than a double can hold, so both the short way and the full
    // conversion are reached.
    const int digits = 1 + static_cast<int>(random() % 25);
    // The range is -1 to digits. 0 puts the point before the first digit; at digits the loop ends
    // before reaching it, so that case has no point either.
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    text += kAfter[random() % std::size(kAfter)];
    char* expectedEnd;
    const double expected = std::strtod(text.c_str(), &expectedEnd);
    const char* end;
    const double got = AttributeNumber(std::string_view(text), &end);
    ASSERT_EQ(expected, got) << text;
    ASSERT_EQ(std::signbit(expected), std::signbit(got)) << text;
    ASSERT_EQ(expectedEnd - text.c_str(), end - text.data()) << text;
  }
}

// A value whose digits are written as they stand gives the digits of the full reading and
// formatting, right-aligned as a field has them and below zero as the number is; any value it
// does not take (more decimals, more digits, a blank, an exponent) is left to them.
TEST(AttributeNumberTest, PlainNumbersAreWrittenAsTheFullFormattingWritesThem) {
  std::mt19937 random(11);
  std::vector<std::string> texts = {"",
                                    "0",
                                    "-0",
                                    "-0.00",
                                    "5.",
                                    "007",
                                    "00.50",
                                    "0.05",
                                    "-10.010",
                                    "26.26",
                                    "99999999",
                                    "123456789012345",
                                    "1234567890123456",
                                    "12345678.9",
                                    ".5",
                                    "-",
                                    "+1",
                                    "1e3",
                                    " 1",
                                    "1 ",
                                    "1..2",
                                    "1.2.3",
                                    "-.5",
                                    "1-2",
                                    "\xB9",
                                    "12x",
                                    "1.23456789012"};
  const char kChars[] = "0123456789.-0000 e";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const size_t length = random() % 18;
    for (size_t c = 0; c < length; ++c) {
      // Mostly digits with a point here and there, a minus mostly first.
      const size_t pick = random() % 100;
      // Of 100 picks, 80 give a digit and 12 a point; the other 8 draw from kChars, where a minus,
      // a blank or an e can turn up anywhere. The - 1 leaves out the terminator of the array.
      text += pick < 80   ? static_cast<char>('0' + random() % 10)
              : pick < 92 ? '.'
                          : kChars[random() % (sizeof kChars - 1)];
    }
    texts.push_back(text);
  }
  size_t taken = 0;
  for (const std::string& text : texts) {
    for (unsigned precision = 0; precision <= 10; ++precision) {
      PlainNumber plain;
      // What TakePlainNumber refuses, TakeAnyPlainNumber must refuse at the same precision as
      // well.
      if (!TakePlainNumber(text, precision, &plain)) {
        PlainNumber any;
        ASSERT_FALSE(TakeAnyPlainNumber(text, precision, &any)) << text << " " << precision;
        continue;
      }
      ++taken;
      const double number = AttributeNumber(text);
      char expected[kNumberTextSize];
      const size_t expectedLength = FormatFixed(number, static_cast<int>(precision), expected);
      char written[64];
      const size_t length = PutPlainNumber(plain, precision, written);
      ASSERT_EQ(std::string(expected, expectedLength), std::string(written, length))
          << text << " " << precision;
      // The length worked out in advance must match what is really written, sign and decimals
      // included.
      ASSERT_EQ(length, PlainNumberLength(plain, precision)) << text;
      // This follows the value and not the minus sign: a zero written with a minus is not below
      // zero.
      ASSERT_EQ(number < 0.0, plain.belowZero) << text;
      // A value taken this way must also pass as a whole number. The empty text is the exception:
      // it may be taken as 0, but it does not read whole as a number.
      ASSERT_TRUE(text.empty() || ReadsWholeAsNumber(text)) << text;
    }
  }
  // The loop checks a text only when it is taken, so if all were refused it would pass without
  // testing anything.
  EXPECT_GT(taken, texts.size());  // the random texts were taken at most precisions
}

TEST(AttributeNumberTest, HexadecimalInfinityAndNanAreNoNumbers) {
  // strtod would accept all of these. Here "0x1A" is read as the 0 before the x, and "-0x1p3" as
  // -0, which keeps its sign. "-INFINITY" has no digit at all, so nothing is read and the result
  // is a plain 0.0 without the minus.
  struct {
    const char* text;
    double value;
  } cases[] = {{"0x1A", 0.0},      {"-0x1p3", -0.0}, {"inf", 0.0},
               {"-INFINITY", 0.0}, {"nan", 0.0},     {"NAN(1)", 0.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.value, AttributeNumber(c.text)) << c.text;
    EXPECT_EQ(std::signbit(c.value), std::signbit(AttributeNumber(c.text))) << c.text;
  }
}

// A value of an N column that does not read whole as a number is reported: plain digits are
// taken at a glance, anything else as the conversion reads it.
TEST(AttributeNumberTest, ReadsWholeOnlyWhenNothingButBlanksStandsAroundTheNumber) {
  for (const char* number : {"12", "-0.5", "1.", ".5", "-.5", "007", " 7 ", "+3", "1e3", "\t2\n"}) {
    EXPECT_TRUE(ReadsWholeAsNumber(number)) << number;
  }
  // "12 pcs" is refused although AttributeNumber would read 12 from it, since text is left over.
  // "1e999" has nothing left over but is too large for a double.
  for (const char* text :
       {"", " ", "-", ".", "-.", "1.2.3", "--1", "12 pcs", "1e999", "0x1A", "inf", "nan", "1-2"}) {
    EXPECT_FALSE(ReadsWholeAsNumber(text)) << text;
  }
}

}  // namespace
