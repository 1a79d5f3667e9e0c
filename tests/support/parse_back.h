#pragma once
// Readers of the program's CSV and JSON Lines output for the tests, written from the formats'
// rules (RFC 4180; flat JSON objects of strings, numbers and booleans), not from the writers.
#include <map>
#include <string>
#include <vector>

/// The records of RFC 4180 text: CR LF ends a record, quoted fields may hold the delimiter,
/// quotes (doubled) and line ends. False in `*valid` when the text breaks the rules.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, bool* valid,
                                               char delimiter = ',');

/// One value of a flat JSON object: strings decoded (escapes, \u sequences as UTF-8), numbers
/// and literals as written.
struct JsonValue {
  enum Kind { kString, kNumber, kTrue, kFalse, kNull } kind = kNull;
  std::string text;
};

/// The members of one JSON object that holds no object or array; false in `*valid` when the
/// line is no such object (trailing text, a bad escape, a control character in a string, or
/// bytes that are not UTF-8).
std::map<std::string, JsonValue> ParseJsonObject(const std::string& line, bool* valid);
