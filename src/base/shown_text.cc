// Texts as they are shown: UTF-8 decoded, controls and direction marks escaped.
#include "base/shown_text.h"

namespace {

/// Whether a character is escaped when shown: the controls, and the marks and overrides that
/// turn the direction of what follows (a name could then show as another).
bool IsEscaped(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
         code == 0x200F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

Utf8Character DecodeUtf8At(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  Utf8Character c;
  if (lead < 0x80) return {lead, 1, true};
  size_t length;
  uint32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80, c.code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800, c.code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000, c.code = lead & 0x07;
  } else {
    return c;
  }
  if (text.size() - at < length) return c;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return c;
    c.code = c.code << 6 | (byte(at + i) & 0x3F);
  }
  if (c.code < least || c.code > 0x10FFFF || (c.code >= 0xD800 && c.code <= 0xDFFF)) {
    return Utf8Character{};
  }
  c.bytes = length;
  c.valid = true;
  return c;
}

std::string ShownText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const Utf8Character c = DecodeUtf8At(text, at);
    if (c.valid && !IsEscaped(c.code)) {
      shown.append(text, at, c.bytes);
    } else {
      for (size_t i = 0; i < c.bytes; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xF];
      }
    }
    at += c.bytes;
  }
  return shown;
}
