#pragma once
// Numbers as the extract file shows them, and attribute values read as numbers, both without a
// locale.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "extract/byte_runs.h"

/// Room for any double in fixed-point notation with up to 10 decimal places.
inline constexpr size_t kNumberTextSize = 330;

/// Writes `value` in fixed-point notation with `precision` (0 to 10) decimal places into `text`
/// and returns the number of characters: the digits of printf's "%.*f", "-0.000" for -0.0,
/// "inf", "-inf", "nan" and "-nan" included. Not terminated.
size_t FormatFixed(double value, int precision, char text[kNumberTextSize]);

/// FormatFixed for one precision, its constants fixed: chosen once per field, it writes the
/// digits straight into the output, which has room for kNumberTextSize characters there.
using FixedFormatter = size_t (*)(double value, char* text);

/// The formatter for `precision` (0 to 10).
FixedFormatter FixedFormatterFor(int precision);

/// FormatFixed right-aligned: blanks before the digits so that at least `width` characters are
/// written; returns how many. The output has room for the larger of `width` and kNumberTextSize
/// there, and kRunSlack bytes beyond, which may be written over.
using AlignedFixedFormatter = size_t (*)(double value, size_t width, char* text);

/// The aligned formatter for `precision` (0 to 10).
AlignedFixedFormatter AlignedFixedFormatterFor(int precision);

/// The number at the start of `text` as a decimal string-to-double conversion reads it:
/// leading white space skipped, an optional sign, digits with an optional point and exponent;
/// a value out of range gives an infinity or zero. Hexadecimal forms, "inf" and "nan" are not
/// numbers here. No number at all gives 0.
double AttributeNumber(const char* text);

/// AttributeNumber, and in `end` where the number read ends in `text` (`text` itself when there
/// is no number), as strtod's end pointer.
double AttributeNumber(const char* text, const char** end);

/// The same for a value of known length, read from exactly its bytes (no terminator needed).
double AttributeNumber(std::string_view text, const char** end);
inline double AttributeNumber(std::string_view text) {
  const char* end;
  return AttributeNumber(text, &end);
}

/// Whether `text` reads whole as a finite number: AttributeNumber finds one and nothing but
/// white space stands around it.
bool ReadsWholeAsNumber(std::string_view text);

/// Whether `text` is empty or white space only: a value that gives no number.
bool IsBlankValue(std::string_view text);

/// A value whose number FormatFixed writes with the very digits the value has: an optional
/// minus, at least one digit, and an optional point with digits after it, nothing else, with no
/// more decimals than the precision and at most 15 digits once they are made up to it; or an
/// empty value, which reads as 0. Such a
/// decimal is the one nearest to the double it reads as at that precision (the double is within
/// a ninth of a unit of its last place), so the digits need neither reading nor formatting.
struct PlainNumber {
  const char* whole = nullptr;  // the digits before the point, without leading zeros but a last
  uint32_t wholeLength = 0;
  const char* decimals = nullptr;  // the digits after it
  uint32_t decimalLength = 0;
  bool minus = false;      // the number is written with a minus, -0 too
  bool belowZero = false;  // the minus and a digit other than 0
};

/// TakePlainNumber for any text, a byte at a time.
bool TakeAnyPlainNumber(std::string_view text, unsigned precision, PlainNumber* number);

/// Reads `text` as a PlainNumber for `precision` (0 to 10 decimals); false when it is none. A
/// text of up to eight characters after the minus is looked at as one word: a byte's high bit
/// says whether it is a digit, the few other bytes must be one point.
[[gnu::always_inline]] inline bool TakePlainNumber(std::string_view text, unsigned precision,
                                                   PlainNumber* number) {
  const char* p = text.data();
  size_t n = text.size();
  const bool minus = n > 0 && *p == '-';
  if (minus) ++p, --n;
  if (text.empty()) {
    // No number at all reads as 0.
    *number = PlainNumber{"0", 1, nullptr, 0, false, false};
    return true;
  }
  if (std::endian::native != std::endian::little || n == 0 || n > 8)
    return TakeAnyPlainNumber(text, precision, number);
  uint64_t word;
  if (n >= 4) {
    uint32_t low, high;  // overlapping below eight characters
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    word = low | uint64_t{high} << (8 * (n - 4));
  } else {
    word = static_cast<uint8_t>(p[0]) | uint64_t{static_cast<uint8_t>(p[n / 2])} << (8 * (n / 2)) |
           uint64_t{static_cast<uint8_t>(p[n - 1])} << (8 * (n - 1));
  }
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighBits = 0x8080808080808080u;
  constexpr uint64_t kZeros = kOnes * '0';
  if (n < 8) word |= kZeros << (8 * n);  // digits 0 past the end
  // With every high bit set no subtraction borrows from the byte above: a byte's high bit stays
  // when its low seven bits reach '0', and when they pass '9'.
  const uint64_t raised = word | kHighBits;
  const uint64_t digits = (raised - kZeros) & ~(raised - kOnes * ('9' + 1)) & ~word & kHighBits;
  const uint64_t others = ~digits & kHighBits;
  if ((others & (others - 1)) != 0) return false;  // more than one byte that is no digit
  uint32_t wholeLength = static_cast<uint32_t>(n);
  uint32_t decimalLength = 0;
  if (others != 0) {
    wholeLength = static_cast<uint32_t>(std::countr_zero(others)) / 8;
    if (p[wholeLength] != '.') return false;
    decimalLength = static_cast<uint32_t>(n) - wholeLength - 1;
  }
  // A leading zero before another digit is left to the byte by byte reading.
  if (wholeLength > 1 && p[0] == '0') return TakeAnyPlainNumber(text, precision, number);
  if (wholeLength == 0 || decimalLength > precision || wholeLength + precision > 15) return false;
  number->whole = p;
  number->wholeLength = wholeLength;
  number->decimals = p + wholeLength + 1;
  number->decimalLength = decimalLength;
  number->minus = minus;
  // The point's byte left out, a digit other than 0 makes the number nonzero.
  number->belowZero = minus && ((word ^ kZeros) & ~((others >> 7) * 0xFF)) != 0;
  return true;
}

/// The characters of a PlainNumber's text with `precision` decimals: how many.
inline size_t PlainNumberLength(const PlainNumber& number, unsigned precision) {
  return (number.minus ? 1 : 0) + number.wholeLength + (precision > 0 ? 1 + precision : 0);
}

/// Writes a PlainNumber with `precision` decimals, as FormatFixed writes its number, at `text`
/// and returns how many characters; up to kRunSlack bytes beyond them may be written over.
inline size_t PutPlainNumber(const PlainNumber& number, unsigned precision, char* text) {
  char* at = text;
  *at = '-';
  at += number.minus ? 1 : 0;
  at = CopyBytes(at, number.whole, number.wholeLength);
  if (precision > 0) {
    *at++ = '.';
    std::memcpy(at, "0000000000000000", 16);  // the decimals the value does not give
    CopyBytes(at, number.decimals, number.decimalLength);
    at += precision;
  }
  return static_cast<size_t>(at - text);
}
