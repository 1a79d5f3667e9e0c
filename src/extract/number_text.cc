// Fixed-point formatting and decimal conversion, independent of the locale.
#include "extract/number_text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extract/byte_runs.h"

namespace {

// The few numbers the digit arithmetic below does not handle (magnitudes past 2^64, exponents,
// long digit strings) go to the standard library's floating-point to_chars and from_chars. A
// standard library without them (the WebAssembly toolchain's libc++) takes the C library's
// snprintf and strtod instead, with the decimal point made the point whatever the locale.

/// `magnitude` (not negative, finite) with `precision` decimals at `out`; how many characters.
size_t FixedDigits(double magnitude, int precision, char* out, char* end) {
#if defined(__cpp_lib_to_chars)
  return static_cast<size_t>(
      std::to_chars(out, end, magnitude, std::chars_format::fixed, precision).ptr - out);
#else
  const int written =
      std::snprintf(out, static_cast<size_t>(end - out), "%.*f", precision, magnitude);
  if (written <= 0) return 0;
  const size_t length = std::min(static_cast<size_t>(written), static_cast<size_t>(end - out - 1));
  const char point = *std::localeconv()->decimal_point;
  for (char* c = out; c < out + length; ++c) {
    if (*c == point) *c = '.';
  }
  return length;
#endif
}

/// Reads a decimal number (digits, a point, digits, an exponent) at `text`, as from_chars reads
/// it in its general form: where it ends, and whether it is out of the range of a double (the
/// value is then left as it was).
const char* ReadGeneralDecimal(const char* text, const char* end, double* value, bool* outOfRange) {
#if defined(__cpp_lib_to_chars)
  const auto result = std::from_chars(text, end, *value, std::chars_format::general);
  *outOfRange = result.ec == std::errc::result_out_of_range;
  return result.ptr;
#else
  auto digits = [&](const char* at) {
    while (at < end && *at >= '0' && *at <= '9') ++at;
    return at;
  };
  const char* at = digits(text);
  if (at < end && *at == '.') at = digits(at + 1);
  if (at < end && (*at == 'e' || *at == 'E')) {
    const char* exponent = at + 1;
    if (exponent < end && (*exponent == '+' || *exponent == '-')) ++exponent;
    if (exponent < end && *exponent >= '0' && *exponent <= '9') at = digits(exponent);
  }
  std::string copy(text, at);
  const char point = *std::localeconv()->decimal_point;
  for (char& c : copy) {
    if (c == '.') c = point;
  }
  errno = 0;
  const double read = std::strtod(copy.c_str(), nullptr);
  *outOfRange = errno == ERANGE && (read == 0.0 || std::isinf(read));
  if (!*outOfRange) *value = read;
  return at;
#endif
}

constexpr uint64_t kPowersOfTen[] = {1,       10,       100,       1000,       10000,      100000,
                                     1000000, 10000000, 100000000, 1000000000, 10000000000};

/// "00" to "99": the decimal digits are written two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/// 10^0 to 10^19, for counting digits.
constexpr uint64_t kDigitLimits[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000,
                                     10000000000000000,
                                     100000000000000000,
                                     1000000000000000000,
                                     10000000000000000000u};

/// How many decimal digits `number` has (1 for 0), without a loop: the bit length gives the
/// count or one less (1233 / 4096 is just above log10 2).
inline size_t DigitCount(uint64_t number) {
  const uint64_t nonzero = number | 1;  // 0 has one digit, as 1 has
  const size_t guess = static_cast<size_t>((64 - std::countl_zero(nonzero)) * 1233) >> 12;
  return guess + (nonzero >= kDigitLimits[guess] ? 1 : 0);
}

/// Writes the `count` last decimal digits of `number`, leading zeros included, ending at `end`.
[[gnu::always_inline]] inline void WriteDigitsBefore(uint64_t number, char* end, size_t count) {
  while (count >= 2) {
    const uint64_t rest = number / 100;
    std::memcpy(end - 2, kDigitPairs + 2 * (number - rest * 100), 2);
    end -= 2;
    number = rest;
    count -= 2;
  }
  if (count == 1) end[-1] = static_cast<char>('0' + number % 10);
}

/// Writes the rounded value scaled / 10^precision: the whole part, a point and the decimals.
size_t FormatScaled(unsigned __int128 scaled, int precision, char* text) {
  const uint64_t scale = kPowersOfTen[precision];
  const uint64_t whole = static_cast<uint64_t>(scaled / scale);
  const uint64_t decimals = static_cast<uint64_t>(scaled % scale);
  const size_t wholeDigits = DigitCount(whole);
  WriteDigitsBefore(whole, text + wholeDigits, wholeDigits);
  if (precision == 0) return wholeDigits;
  text[wholeDigits] = '.';
  WriteDigitsBefore(decimals, text + wholeDigits + 1 + precision, precision);
  return wholeDigits + 1 + precision;
}

/// A finite magnitude below 2^63 times 10^precision, rounded to an integer. The double is
/// mantissa * 2^-shift; mantissa * 10^precision / 2^shift is rounded half to even, as printf
/// rounds the exact binary value. False when the magnitude is too large for it.
inline bool ScaleMagnitude(uint64_t bits, uint64_t scale, unsigned __int128* scaled) {
  const int exponentBits = static_cast<int>(bits >> 52) & 0x7FF;
  if (exponentBits >= 1023 + 63) return false;  // 2^63 and above, infinities, NaN
  const uint64_t fractionBits = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t mantissa = exponentBits == 0 ? fractionBits : fractionBits | uint64_t{1} << 52;
  const int shift = exponentBits == 0 ? 1074 : 1075 - exponentBits;
  if (shift <= 0) {
    *scaled = static_cast<unsigned __int128>(mantissa << -shift) * scale;
  } else if (shift >= 120) {
    *scaled = 0;  // far below half a unit of the last decimal place
  } else {
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * scale;
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    const unsigned __int128 remainder = product & ((half << 1) - 1);
    *scaled = product >> shift;
    if (remainder > half || (remainder == half && (*scaled & 1) != 0)) ++*scaled;
  }
  return true;
}

/// Any value at any precision: NaN, infinities, large magnitudes and whole parts of more than
/// 64 bits.
size_t FormatFixedGeneral(double value, int precision, char* text) {
  size_t count = 0;
  if (std::signbit(value)) text[count++] = '-';
  const double magnitude = std::fabs(value);
  if (std::isnan(magnitude)) {
    std::memcpy(text + count, "nan", 3);
    return count + 3;
  }
  uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  unsigned __int128 scaled;
  if (ScaleMagnitude(bits, kPowersOfTen[precision], &scaled))
    return count + FormatScaled(scaled, precision, text + count);
  return count + FixedDigits(magnitude, precision, text + count, text + kNumberTextSize);
}

/// The common case with the precision's constants: a scaled value below 2^64 is split into
/// its whole part and decimals by multiplications alone.
/// ScaleMagnitude for a scale of at most 1000 and a magnitude below 2^52, in 64 bits: the
/// product of the 53-bit mantissa and the scale stays below 2^63. False for larger magnitudes.
template <uint64_t kScale>
inline bool ScaleSmallMagnitude(uint64_t bits, uint64_t* scaled) {
  static_assert(kScale <= 1000);
  const int exponentBits = static_cast<int>(bits >> 52) & 0x7FF;
  const uint64_t fractionBits = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t mantissa = exponentBits == 0 ? fractionBits : fractionBits | uint64_t{1} << 52;
  const int shift = exponentBits == 0 ? 1074 : 1075 - exponentBits;
  if (shift <= 0) return false;
  if (shift >= 64) {
    *scaled = 0;  // the product is below half a unit of the last decimal place
    return true;
  }
  const uint64_t product = mantissa * kScale;
  const uint64_t half = uint64_t{1} << (shift - 1);
  const uint64_t remainder = product & ((half << 1) - 1);
  *scaled = product >> shift;
  if (remainder > half || (remainder == half && (*scaled & 1) != 0)) ++*scaled;
  return true;
}

/// `length` characters written at `text` moved right so that they end at `width`, blanks
/// before them; how many characters the field now has.
size_t AlignRight(size_t length, size_t width, char* text) {
  if (length >= width) return length;
  std::memmove(text + (width - length), text, length);
  std::memset(text, ' ', width - length);
  return width;
}

/// The eight decimal digits of `number` (below 10^8), leading zeros included, as eight
/// characters, the first in the lowest byte: split into halves of four digits, those into
/// pairs and those into digits, each step on all its lanes at once (x * 10486 >> 20 is x / 100
/// below 10^4, x * 103 >> 10 is x / 10 below 100).
inline uint64_t EightDigits(uint64_t number) {
  const uint64_t high = number / 10000;
  uint64_t lanes = high | (number - high * 10000) << 32;
  uint64_t quotients = (lanes * 10486 >> 20) & 0x0000007F0000007Fu;
  lanes = quotients | (lanes - quotients * 100) << 16;
  quotients = (lanes * 103 >> 10) & 0x000F000F000F000Fu;
  lanes = quotients | (lanes - quotients * 10) << 8;
  return lanes | 0x3030303030303030u;
}

/// The value in fixed-point notation with `Precision` decimals, written when its scaled value
/// is too large for 64 bits, is an infinity or NaN; then aligned as WriteFixed does.
template <int Precision>
[[gnu::noinline]] size_t WriteFixedGenerally(double value, size_t width, char* text) {
  return AlignRight(FormatFixedGeneral(value, Precision, text), width, text);
}

/// The value in fixed-point notation with `Precision` decimals, after blanks that make it at
/// least `width` characters (none for a width of 0): how many characters. The digits come from
/// the value scaled by 10^Precision as an exact integer; a whole part below 10^8 and up to
/// eight decimals are each written as one word of eight digits, which may write up to seven
/// bytes beyond the number.
/// The digits of a scaled value `low` whose whole part and decimals do not fit one word of
/// eight: its whole part (of `wholeDigits`) at `digits`, the point and the decimals.
template <int Precision>
[[gnu::noinline]] size_t WriteLongDigits(uint64_t low, size_t wholeDigits, char* digits,
                                         size_t written) {
  constexpr uint64_t kScale = kPowersOfTen[Precision];
  const uint64_t whole = low / kScale;
  if (wholeDigits <= 8) {
    const uint64_t word = EightDigits(whole) >> (8 * (8 - wholeDigits));
    std::memcpy(digits, &word, 8);
  } else {
    WriteDigitsBefore(whole, digits + wholeDigits, wholeDigits);
  }
  if constexpr (Precision > 0) {
    char* const point = digits + wholeDigits;
    *point = '.';
    const uint64_t decimals = low - whole * kScale;
    if constexpr (Precision <= 8) {
      const uint64_t word = EightDigits(decimals) >> (8 * (8 - Precision));
      std::memcpy(point + 1, &word, 8);
    } else {
      WriteDigitsBefore(decimals, point + 1 + Precision, Precision);
    }
  }
  return written;
}

/// The value in fixed-point notation with `Precision` decimals, after blanks that make it at
/// least `width` characters (none for a width of 0): how many characters. The digits come from
/// the value scaled by 10^Precision as an exact integer; a scaled value of up to eight digits is
/// written as one word of them, which may write up to seven bytes beyond the number.
template <int Precision>
[[gnu::always_inline]] inline size_t WriteFixed(double value, size_t width, char* text) {
  constexpr uint64_t kScale = kPowersOfTen[Precision];
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const size_t sign = bits >> 63;
  const uint64_t magnitudeBits = bits & ~(uint64_t{1} << 63);
  uint64_t low = 0;
  if constexpr (kScale <= 1000) {
    if (!ScaleSmallMagnitude<kScale>(magnitudeBits, &low))
      return WriteFixedGenerally<Precision>(value, width, text);
  } else {
    unsigned __int128 scaled;
    if (!ScaleMagnitude(magnitudeBits, kScale, &scaled) || static_cast<uint64_t>(scaled >> 64) != 0)
      return WriteFixedGenerally<Precision>(value, width, text);
    low = static_cast<uint64_t>(scaled);
  }
  const uint64_t whole = low / kScale;
  const size_t wholeDigits = DigitCount(whole);
  const size_t length = sign + wholeDigits + (Precision > 0 ? 1 + Precision : 0);
  char* start = text;
  if (length < width) {
    // Blanks a word at a time (no library call, so that this path calls nothing).
    constexpr uint64_t kBlanks = 0x2020202020202020u;
    for (size_t i = 0; i < width - length; i += 8) std::memcpy(text + i, &kBlanks, 8);
    start = text + (width - length);
  }
  start[0] = '-';  // overwritten by the first digit when there is no sign
  char* const digits = start + sign;
  if (wholeDigits + Precision <= 8) {
    // All the digits in one word: the whole part, then the decimals moved past the point.
    const uint64_t word = EightDigits(low) >> (8 * (8 - wholeDigits - Precision));
    std::memcpy(digits, &word, 8);
    if constexpr (Precision > 0) {
      digits[wholeDigits] = '.';
      const uint64_t decimals = word >> (8 * wholeDigits);
      std::memcpy(digits + wholeDigits + 1, &decimals, 8);
    }
  } else {
    return WriteLongDigits<Precision>(low, wholeDigits, digits, length < width ? width : length);
  }
  return length < width ? width : length;
}

template <int Precision>
size_t FormatFixedAt(double value, char* text) {
  return WriteFixed<Precision>(value, 0, text);
}

template <int Precision>
size_t FormatFixedRightAt(double value, size_t width, char* text) {
  return WriteFixed<Precision>(value, width, text);
}

constexpr FixedFormatter kFixedFormatters[] = {FormatFixedAt<0>, FormatFixedAt<1>, FormatFixedAt<2>,
                                               FormatFixedAt<3>, FormatFixedAt<4>, FormatFixedAt<5>,
                                               FormatFixedAt<6>, FormatFixedAt<7>, FormatFixedAt<8>,
                                               FormatFixedAt<9>, FormatFixedAt<10>};

constexpr AlignedFixedFormatter kAlignedFormatters[] = {
    FormatFixedRightAt<0>, FormatFixedRightAt<1>, FormatFixedRightAt<2>, FormatFixedRightAt<3>,
    FormatFixedRightAt<4>, FormatFixedRightAt<5>, FormatFixedRightAt<6>, FormatFixedRightAt<7>,
    FormatFixedRightAt<8>, FormatFixedRightAt<9>, FormatFixedRightAt<10>};

/// Whether [text, end) begins with a decimal number: a digit, or a point followed by a digit.
bool StartsDecimalNumber(const char* text, const char* end) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (text == end) return false;
  return isDigit(text[0]) || (text[0] == '.' && end - text >= 2 && isDigit(text[1]));
}

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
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

/// 10^0 to 10^22, each exactly a double.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// A plain decimal number at `p` (digits, a point, digits, no exponent) whose digits make an
/// integer below 2^53 and that has at most 22 decimals: that integer divided by the power of
/// ten is exactly the correctly rounded value, as the full conversion gives it. False, with
/// nothing read, for any other number.
bool ReadPlainDecimal(const char* p, const char* end, double* value, const char** stop) {
  constexpr uint64_t kLimit = (uint64_t{1} << 53) / 10;
  uint64_t digits = 0;
  int decimals = 0;
  bool inFraction = false;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (digits >= kLimit) return false;
      digits = digits * 10 + static_cast<uint64_t>(*p - '0');
      decimals += inFraction ? 1 : 0;
    } else if (*p == '.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) return false;
  if (decimals > 22) return false;
  *value = static_cast<double>(digits) / kExactPowersOfTen[decimals];
  *stop = p;
  return true;
}

}  // namespace

FixedFormatter FixedFormatterFor(int precision) { return kFixedFormatters[precision]; }

AlignedFixedFormatter AlignedFixedFormatterFor(int precision) {
  return kAlignedFormatters[precision];
}

size_t FormatFixed(double value, int precision, char text[kNumberTextSize]) {
  return kFixedFormatters[precision](value, text);
}

double AttributeNumber(const char* text) {
  const char* end;
  return AttributeNumber(text, &end);
}

double AttributeNumber(const char* text, const char** end) {
  return AttributeNumber(std::string_view(text), end);
}

double AttributeNumber(std::string_view text, const char** end) {
  *end = text.data();
  const char* p = text.data();
  const char* const textEnd = p + text.size();
  while (p < textEnd && static_cast<unsigned char>(*p) <= ' ' && IsWhiteSpace(*p)) ++p;
  const bool negative = p < textEnd && *p == '-';
  if (p < textEnd && (*p == '-' || *p == '+')) ++p;
  // The common number first: at most 15 digits with or without a point and no exponent, whose
  // digits make an integer below 2^53, read as ReadPlainDecimal reads it.
  {
    constexpr size_t kMostShortDigits = 15;
    const char* at = p;
    uint64_t digits = 0;
    // Adds the digits from `at` on to `digits`.
    auto readDigits = [&] {
      for (; at < textEnd; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) break;
        digits = digits * 10 + digit;
      }
    };
    readDigits();
    size_t count = static_cast<size_t>(at - p);
    size_t decimals = 0;
    if (at < textEnd && *at == '.') {
      const char* const fraction = ++at;
      readDigits();
      decimals = static_cast<size_t>(at - fraction);
      count += decimals;
    }
    if (count == 0) return 0.0;  // no digit: no number
    if (count <= kMostShortDigits && (at == textEnd || (*at | 0x20) != 'e')) {
      const double value = static_cast<double>(digits) / kExactPowersOfTen[decimals];
      *end = at;
      return negative ? -value : value;
    }
  }
  if (!StartsDecimalNumber(p, textEnd)) return 0.0;
  double value = 0.0;
  if (ReadPlainDecimal(p, textEnd, &value, end)) return negative ? -value : value;
  bool outOfRange = false;
  const char* numberEnd = ReadGeneralDecimal(p, textEnd, &value, &outOfRange);
  if (outOfRange) value = DecimalOverflows(p, numberEnd) ? HUGE_VAL : 0.0;
  *end = numberEnd;
  return negative ? -value : value;
}

namespace {

/// Whether `text` is digits with at most one point among them and an optional minus before:
/// the common number, which needs no conversion to know it reads whole (a value holds at most
/// 256 characters, so it is finite).
bool IsPlainDigits(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  if (at < end && *at == '-') ++at;
  auto passDigits = [&] {
    while (at < end && static_cast<unsigned char>(*at) - unsigned{'0'} <= 9) ++at;
  };
  const char* const first = at;
  passDigits();
  size_t digits = static_cast<size_t>(at - first);
  if (at < end && *at == '.') {
    const char* const fraction = ++at;
    passDigits();
    digits += static_cast<size_t>(at - fraction);
  }
  return at == end && digits > 0 && text.size() <= 300;
}

}  // namespace

bool ReadsWholeAsNumber(std::string_view text) {
  if (IsPlainDigits(text)) return true;
  const char* end;
  const double number = AttributeNumber(text, &end);
  const char* const textEnd = text.data() + text.size();
  if (end == text.data() || !std::isfinite(number)) return false;
  while (end < textEnd && IsWhiteSpace(*end)) ++end;
  return end == textEnd;
}

bool IsBlankValue(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > ' ' || !IsWhiteSpace(c)) return false;
  }
  return true;
}

bool TakeAnyPlainNumber(std::string_view text, unsigned precision, PlainNumber* number) {
  if (text.empty()) {
    *number = PlainNumber{"0", 1, nullptr, 0, false, false};
    return true;
  }
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool minus = at < end && *at == '-';
  at += minus ? 1 : 0;
  const char* whole = at;
  unsigned nonzero = 0;
  auto passDigits = [&] {
    for (; at < end; ++at) {
      const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
      if (digit > 9) break;
      nonzero |= digit;
    }
  };
  passDigits();
  auto wholeLength = static_cast<uint32_t>(at - whole);
  if (wholeLength == 0) return false;
  const char* decimals = at;
  if (at < end && *at == '.') {
    decimals = ++at;
    passDigits();
  }
  if (at != end) return false;
  const auto decimalLength = static_cast<uint32_t>(at - decimals);
  if (decimalLength > precision) return false;
  while (wholeLength > 1 && *whole == '0') ++whole, --wholeLength;
  if (wholeLength + precision > 15) return false;
  number->whole = whole;
  number->wholeLength = wholeLength;
  number->decimals = decimals;
  number->decimalLength = decimalLength;
  number->minus = minus;
  number->belowZero = minus && nonzero != 0;
  return true;
}
