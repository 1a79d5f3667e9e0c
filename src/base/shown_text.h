#pragma once
// Texts as a terminal or the error stream shows them: names and values from drawings, paths
// from the host, with nothing in them that moves the cursor or turns the text around.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// One character of UTF-8 text: its code point and its bytes; `bytes` 1 and `valid` false for a
/// byte that begins no well-formed sequence.
struct Utf8Character {
  uint32_t code = 0;
  size_t bytes = 1;
  bool valid = false;
};

/// The character that begins at `at` (< text.size()).
Utf8Character DecodeUtf8At(std::string_view text, size_t at);

/// `text` as it is shown on a terminal or the error stream: a control character (C0, DEL, C1),
/// a byte that is not part of UTF-8, and a character that turns the direction of the text are
/// written as \xHH for each of their bytes, so that no name moves the cursor, retitles or clears
/// the screen, and every name stays whole and recognisable. Everything else is kept as it is.
std::string ShownText(std::string_view text);
