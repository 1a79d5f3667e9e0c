/*
 * Builds one JSON object as text in a JsonLine and writes it to standard output in one piece.
 * BeginObject comes first, then the value writers, which all reach Key for the comma and the name,
 * then EndObjectAndPrint.
 */
#include "json_line.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void BeginObject(JsonLine* line) {
  line->text = "{";
  line->needComma = false;
}

void EndObjectAndPrint(JsonLine* line) {
  line->text += "}\n";
  std::fwrite(line->text.data(), 1, line->text.size(), stdout);
  line->text.clear();
  line->needComma = false;
}

// The key is copied without escaping, so it must hold no quote, backslash or control character.
void Key(JsonLine* line, const char* key) {
  if (line->needComma) line->text += ',';
  line->needComma = true;
  line->text += '"';
  line->text += key;
  line->text += "\":";
}

void Int(JsonLine* line, const char* key, int64_t value) {
  Key(line, key);
  line->text += std::to_string(value);
}

void Bool(JsonLine* line, const char* key, bool value) {
  Key(line, key);
  line->text += value ? "true" : "false";
}

std::string DoubleText(double value) {
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  char text[32];
  // Seventeen significant digits bring back the same double: 0.1 is written as
  // 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

void Double(JsonLine* line, const char* key, double value) {
  Key(line, key);
  line->text += DoubleText(value);
}

std::string StringText(const char* text, size_t length) {
  std::string out = "\"";
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

void String(JsonLine* line, const char* key, const char* text, size_t length) {
  Key(line, key);
  line->text += StringText(text, length);
}

void String(JsonLine* line, const char* key, const char* text) {
  // Stops at the first zero byte; text that may contain one needs the overload with a length.
  String(line, key, text, std::strlen(text));
}

void Hex(JsonLine* line, const char* key, const uint8_t* bytes, size_t count) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  String(line, key, text.c_str());
}

void Point(JsonLine* line, const char* key, double x, double y) {
  Raw(line, key, "[" + DoubleText(x) + "," + DoubleText(y) + "]");
}

void Point(JsonLine* line, const char* key, double x, double y, double z) {
  Raw(line, key, "[" + DoubleText(x) + "," + DoubleText(y) + "," + DoubleText(z) + "]");
}

// `json` goes in unchecked, so it must already be valid JSON.
void Raw(JsonLine* line, const char* key, const std::string& json) {
  Key(line, key);
  line->text += json;
}
