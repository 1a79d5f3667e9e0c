// Fixed-point formatting and decimal conversion, independent of the locale.
#include "extract/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kPowersOfTen[] = {1,       10,       100,       1000,       10000,      100000,
                                     1000000, 10000000, 100000000, 1000000000, 10000000000};

/// Writes `number` in decimal, at least `minDigits` digits, and returns the count.
size_t FormatUnsigned(uint64_t number, size_t minDigits, char* text) {
  char reversed[24];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count < minDigits) reversed[count++] = '0';
  for (size_t i = 0; i < count; ++i) text[i] = reversed[count - 1 - i];
  return count;
}

/// Writes the rounded value scaled / 10^precision: the whole part, a point and the decimals.
size_t FormatScaled(unsigned __int128 scaled, int precision, char* text) {
  const uint64_t scale = kPowersOfTen[precision];
  uint64_t whole, decimals;
  if (static_cast<uint64_t>(scaled >> 64) == 0) {
    const uint64_t low = static_cast<uint64_t>(scaled);
    whole = low / scale;
    decimals = low % scale;
  } else {
    whole = static_cast<uint64_t>(scaled / scale);
    decimals = static_cast<uint64_t>(scaled % scale);
  }
  size_t count = FormatUnsigned(whole, 1, text);
  if (precision > 0) {
    text[count++] = '.';
    count += FormatUnsigned(decimals, precision, text + count);
  }
  return count;
}

/// The common case exactly and fast: a finite magnitude below 2^63. The double is
/// mantissa * 2^-shift; mantissa * 10^precision / 2^shift is rounded half to even, as printf
/// rounds the exact binary value. False when the magnitude is too large for it.
bool FormatFixedFast(double magnitude, int precision, char* text, size_t* length) {
  uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int exponentBits = static_cast<int>(bits >> 52) & 0x7FF;
  if (exponentBits >= 1023 + 63) return false;  // 2^63 and above, infinities
  const uint64_t fractionBits = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t mantissa = exponentBits == 0 ? fractionBits : fractionBits | uint64_t{1} << 52;
  const int shift = exponentBits == 0 ? 1074 : 1075 - exponentBits;
  const uint64_t scale = kPowersOfTen[precision];
  unsigned __int128 scaled;
  if (shift <= 0) {
    scaled = static_cast<unsigned __int128>(mantissa << -shift) * scale;
  } else if (shift >= 120) {
    scaled = 0;  // far below half a unit of the last decimal place
  } else {
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * scale;
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    const unsigned __int128 remainder = product & ((half << 1) - 1);
    scaled = product >> shift;
    if (remainder > half || (remainder == half && (scaled & 1) != 0)) ++scaled;
  }
  *length = FormatScaled(scaled, precision, text);
  return true;
}

/// Whether `text` begins with a decimal number: a digit, or a point followed by a digit.
bool StartsDecimalNumber(const char* text) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  return isDigit(text[0]) || (text[0] == '.' && isDigit(text[1]));
}

/// For a number too large or too small for a double: whether its decimal magnitude is above 1.
bool DecimalOverflows(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && *p == '0') ++p;
  long order = 0;
  while (p < end && *p >= '0' && *p <= '9') ++p, ++order;  // digits before the point
  if (order == 0 && p < end && *p == '.') {
    ++p;
    while (p < end && *p == '0') ++p, --order;
  }
  while (p < end && *p != 'e' && *p != 'E') ++p;
  if (p == end) return order > 0;
  ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long exponent = 0;
  while (p < end && *p >= '0' && *p <= '9' && exponent < 100000)
    exponent = exponent * 10 + (*p++ - '0');
  return order + (negative ? -exponent : exponent) > 0;
}

}  // namespace

size_t FormatFixed(double value, int precision, char text[kNumberTextSize]) {
  size_t count = 0;
  if (std::signbit(value)) text[count++] = '-';
  const double magnitude = std::fabs(value);
  if (std::isnan(magnitude)) {
    std::memcpy(text + count, "nan", 3);
    return count + 3;
  }
  size_t length = 0;
  if (FormatFixedFast(magnitude, precision, text + count, &length)) return count + length;
  // Large magnitudes and infinities.
  auto result = std::to_chars(text + count, text + kNumberTextSize, magnitude,
                              std::chars_format::fixed, precision);
  return static_cast<size_t>(result.ptr - text);
}

double AttributeNumber(const char* text) {
  const char* end;
  return AttributeNumber(text, &end);
}

double AttributeNumber(const char* text, const char** end) {
  *end = text;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!StartsDecimalNumber(p)) return 0.0;
  const char* textEnd = p + std::strlen(p);
  double value = 0.0;
  auto result = std::from_chars(p, textEnd, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = DecimalOverflows(p, result.ptr) ? HUGE_VAL : 0.0;
  }
  *end = result.ptr;
  return negative ? -value : value;
}
