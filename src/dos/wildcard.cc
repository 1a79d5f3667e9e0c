#include <cstring>

#include "dos/find.h"

namespace {

constexpr int kPaddedNameLength = 8;
constexpr int kPaddedExtLength = 3;

/// Copies one part of an 8.3 text into `field` of `length` characters: "*" fills the rest of the
/// part with "?", characters beyond the part's length are dropped, the rest is blank padding.
/// Returns where the part ends in `text` (at its "." or the end).
const char* PadPart(const char* text, char* field, int length) {
  int fill = 0;
  for (; *text != '\0' && *text != '.'; ++text) {
    if (*text == '*') {
      while (fill < length) field[fill++] = '?';
    } else if (fill < length) {
      field[fill++] = *text;
    }
  }
  while (fill < length) field[fill++] = ' ';
  return text;
}

/// The 11-character padded form of an 8.3 name or pattern; "." and ".." are names of their own.
void PadShortName(const char* text, char* padded) {
  if (strcmp(text, ".") == 0 || strcmp(text, "..") == 0) {
    memset(padded, ' ', kPaddedNameLength + kPaddedExtLength);
    memcpy(padded, text, strlen(text));
    return;
  }
  const char* rest = PadPart(text, padded, kPaddedNameLength);
  if (*rest == '.') ++rest;
  PadPart(rest, padded + kPaddedNameLength, kPaddedExtLength);
}

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool DosWildcardMatch(const char* pattern, const char* name) {
  DosPattern padded;
  PadDosPattern(pattern, &padded);
  return DosPatternMatch(padded, name);
}

void PadDosPattern(const char* pattern, DosPattern* padded) {
  PadShortName(pattern, padded->padded);
  for (char& c : padded->padded) c = UpperCase(c);
}

bool DosPatternMatch(const DosPattern& pattern, const char* name) {
  char paddedName[kPaddedNameLength + kPaddedExtLength];
  PadShortName(name, paddedName);
  for (int i = 0; i < kPaddedNameLength + kPaddedExtLength; ++i) {
    if (pattern.padded[i] != '?' && pattern.padded[i] != UpperCase(paddedName[i])) return false;
  }
  return true;
}
