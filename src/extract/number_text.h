#pragma once
// Numbers as the extract file shows them, and attribute values read as numbers, both without a
// locale.
#include <cstddef>
#include <string_view>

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
