#pragma once
// Small runs of bytes written without a library call: the blanks of a padded field and the
// copies of short texts, the lengths known only while a line is written. Each writes in whole
// words, so it may write up to kRunSlack bytes beyond the run; the output's room holds them.
#include <cstddef>
#include <cstdint>
#include <cstring>

/// The bytes beyond a run that FillBlanks may write.
inline constexpr size_t kRunSlack = 16;

/// Blanks over [at, at + count), and possibly up to kRunSlack bytes beyond.
inline void FillBlanks(char* at, size_t count) {
  constexpr uint64_t kBlanks = 0x2020202020202020u;
  std::memcpy(at, &kBlanks, 8);
  std::memcpy(at + 8, &kBlanks, 8);
  if (count <= 16) return;
  if (count > 64) {
    std::memset(at, ' ', count);
    return;
  }
  for (size_t i = 16; i < count; i += 8) std::memcpy(at + i, &kBlanks, 8);
}

/// Copies `count` bytes from `from` to `to` (not overlapping) and returns their end at `to`.
/// A short copy is two loads and two stores that may overlap; nothing beyond is written.
inline char* CopyBytes(char* to, const char* from, size_t count) {
  if (count >= 16) {
    std::memcpy(to, from, count);
  } else if (count >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + count - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + count - 8, &tail, 8);
  } else if (count >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + count - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + count - 4, &tail, 4);
  } else if (count > 0) {
    const char first = from[0], middle = from[count / 2], last = from[count - 1];
    to[0] = first;
    to[count / 2] = middle;
    to[count - 1] = last;
  }
  return to + count;
}
