#pragma once
// The letter case of names, tags and option words: only the letters a to z have one, whatever
// the code page of the bytes above them.
#include <string>
#include <string_view>

/// `c` with the letters a to z made A to Z.
constexpr char AsciiUpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// `text` with the letters a to z made A to Z.
inline std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpperCase(c);
  return upper;
}

/// Whether the texts are the same but for the case of the letters a to z.
constexpr bool EqualIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (AsciiUpperCase(left[i]) != AsciiUpperCase(right[i])) return false;
  }
  return true;
}
