#pragma once
// One JSON object on one line, built key by key: strings escaped (bytes from 0x80 on as
// \u00XX), doubles printed so that they read back exactly.
#include <cstddef>
#include <cstdint>
#include <string>

struct JsonLine {
  std::string text;
  bool needComma = false;
};

/// Starts an object on `line`.
void BeginObject(JsonLine* line);
/// Ends the object, writes the line and a line feed to standard output and empties `line`.
void EndObjectAndPrint(JsonLine* line);

/// Writes `"key":` (with the comma before it when needed).
void Key(JsonLine* line, const char* key);

void Int(JsonLine* line, const char* key, int64_t value);
void Bool(JsonLine* line, const char* key, bool value);
/// %.17g; a value that is not finite is written as null.
void Double(JsonLine* line, const char* key, double value);
/// `length` bytes of `text`, escaped.
void String(JsonLine* line, const char* key, const char* text, size_t length);
void String(JsonLine* line, const char* key, const char* text);
/// Bytes as upper-case hexadecimal text.
void Hex(JsonLine* line, const char* key, const uint8_t* bytes, size_t count);
/// [x, y] or [x, y, z].
void Point(JsonLine* line, const char* key, double x, double y);
void Point(JsonLine* line, const char* key, double x, double y, double z);

/// A raw value (an array or object already made up) under `key`.
void Raw(JsonLine* line, const char* key, const std::string& json);

/// The JSON text of one double, as Double writes it.
std::string DoubleText(double value);
/// The JSON text of a string, as String writes it.
std::string StringText(const char* text, size_t length);
