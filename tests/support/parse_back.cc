/*
 * Turns CSV text and single JSON lines back into plain containers. Both readers walk the text once
 * with an index that only moves forward, and on bad input they clear a flag and still return what
 * was gathered. The CSV reader keeps its state in local variables. The JSON side keeps position
 * and flag in a struct: ParseJsonObject takes the punctuation and asks the struct for keys and
 * values, each step starting where the last one stopped.
 */
#include "support/parse_back.h"

#include <cstdlib>

// Each pass of the outer loop reads one record, each pass of the loop inside it one field. Empty
// text gives no records, while a lone CR LF gives one record with a single empty field.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, bool* valid,
                                               char delimiter) {
  *valid = true;
  std::vector<std::vector<std::string>> records;
  size_t i = 0;
  while (i < text.size()) {
    std::vector<std::string> record;
    for (;;) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        ++i;
        for (;;) {
          // The text ended inside an open quote: the record under way is dropped and the ones
          // before it are returned.
          if (i >= text.size()) return *valid = false, records;
          if (text[i] == '"') {
            // A doubled quote adds one quote and keeps the field open, so "a""b" reads as a"b; a
            // single quote closes the field.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field += text[i++];
        }
      } else {
        while (i < text.size() && text[i] != delimiter && text[i] != '\r' && text[i] != '\n') {
          if (text[i] == '"') *valid = false;
          field += text[i++];
        }
      }
      record.push_back(field);
      // A delimiter promises another field, even an empty one: a, before the line end gives the
      // fields a and "".
      if (i < text.size() && text[i] == delimiter) {
        ++i;
        continue;
      }
      break;
    }
    // The last record needs its CR LF too. A lone LF, or text after a closing quote, fails this
    // check; the index moves on regardless, so the loop cannot stall.
    if (text.compare(i, 2, "\r\n") != 0) *valid = false;
    i = std::min(text.size(), i + 2);
    records.push_back(record);
  }
  return records;
}

namespace {

struct JsonReader {
  // Refers to the caller's string without copying it, so that string must outlive the reader.
  const std::string& text;
  size_t at = 0;
  bool valid = true;

  void SkipSpace() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  }
  // Skips blanks even when `c` does not follow, but passes `c` only on a match, so a caller can go
  // on to try another character.
  bool Take(char c) {
    SkipSpace();
    if (at < text.size() && text[at] == c) return ++at, true;
    return false;
  }
  void AppendUtf8(unsigned code, std::string* out) {
    // Four hex digits reach at most 0xFFFF, so three bytes are enough. Code 0xE9 takes the second
    // branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
    if (code < 0x80) {
      *out += static_cast<char>(code);
    } else if (code < 0x800) {
      *out += static_cast<char>(0xC0 | code >> 6);
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out += static_cast<char>(0xE0 | code >> 12);
      *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // Checks one UTF-8 sequence starting at `at` and copies it.
  void CopyUtf8(std::string* out) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80         ? 1
                    : (lead >> 5) == 6  ? 2
                    : (lead >> 4) == 14 ? 3
                    : (lead >> 3) == 30 ? 4
                                        : 0;
    // The byte cannot lead a sequence, or the text ends inside it; passing one byte keeps the loop
    // in String moving.
    if (length == 0 || at + length > text.size()) {
      valid = false;
      ++at;
      return;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) valid = false;
    }
    out->append(text, at, length);
    at += length;
  }
  std::string String() {
    std::string out;
    if (!Take('"')) return valid = false, out;
    while (at < text.size() && text[at] != '"') {
      const unsigned char c = static_cast<unsigned char>(text[at]);
      if (c < 0x20) return valid = false, out;
      if (c != '\\') {
        CopyUtf8(&out);
        continue;
      }
      if (++at >= text.size()) return valid = false, out;
      const char e = text[at++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (at + 4 > text.size()) return valid = false, out;
          char* end;
          const std::string hex = text.substr(at, 4);
          const unsigned code = std::strtoul(hex.c_str(), &end, 16);
          // strtoul stops at the first character it cannot use: 00G1 leaves `end` on the G.
          if (*end != '\0') valid = false;
          AppendUtf8(code, &out);
          at += 4;
          break;
        }
        default:
          valid = false;
      }
    }
    if (!Take('"')) valid = false;
    return out;
  }
  JsonValue Value() {
    SkipSpace();
    JsonValue value;
    if (at < text.size() && text[at] == '"') {
      value.kind = JsonValue::kString;
      value.text = String();
      return value;
    }
    for (const auto& [word, kind] : {std::pair{"true", JsonValue::kTrue},
                                     {"false", JsonValue::kFalse},
                                     {"null", JsonValue::kNull}}) {
      // Only a prefix is compared. With truer, the r stays unread, and ParseJsonObject then finds
      // neither a comma nor the closing brace.
      if (text.compare(at, std::char_traits<char>::length(word), word) == 0) {
        at += std::char_traits<char>::length(word);
        value.kind = kind;
        return value;
      }
    }
    const size_t start = at;
    if (at < text.size() && text[at] == '-') ++at;
    const size_t digits = at;
    while (at < text.size() && std::string("0123456789.eE+-").find(text[at]) != std::string::npos)
      ++at;
    // An empty run has to be caught here, because strtod on empty text leaves `end` on the
    // terminator, which the later check accepts. An opening bracket or brace ends up here too,
    // which is how nested values are refused.
    if (at == digits) valid = false;
    value.kind = JsonValue::kNumber;
    value.text = text.substr(start, at - start);
    char* end;
    std::strtod(value.text.c_str(), &end);
    // The run may be any mix of number characters; 1-2 fails because strtod stops at the minus.
    if (*end != '\0') valid = false;
    return value;
  }
};

}  // namespace

std::map<std::string, JsonValue> ParseJsonObject(const std::string& line, bool* valid) {
  JsonReader reader{line};
  std::map<std::string, JsonValue> members;
  if (!reader.Take('{')) return *valid = false, members;
  if (!reader.Take('}')) {
    do {
      std::string key = reader.String();
      if (!reader.Take(':')) reader.valid = false;
      // A repeated key keeps its last value.
      members[key] = reader.Value();
    } while (reader.valid && reader.Take(','));
    if (!reader.Take('}')) reader.valid = false;
  }
  reader.SkipSpace();
  // Text after the closing brace makes the line invalid, and so does a line end, since SkipSpace
  // passes only spaces and tabs.
  if (reader.at != line.size()) reader.valid = false;
  *valid = reader.valid;
  return members;
}
