#pragma once
// The field texts of the csv and jsonl extracts: csv as RFC 4180 has it (a field holding a
// comma, a quote, a carriage return or a line feed is quoted, its quotes doubled), JSON strings
// escaped, and numbers with the template's decimal places and no padding. Every text given here
// is UTF-8 already.
#include <string>
#include <string_view>

/// The line end of a csv extract, as RFC 4180 has it.
inline constexpr std::string_view kCsvLineEnd = "\r\n";

/// The UTF-8 byte order mark at the start of a csv extract with a header: spreadsheets take the
/// file as UTF-8 only when it is there.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/// Appends `text` as one csv field: as it is, or quoted when it holds the delimiter, a quote, a
/// carriage return or a line feed.
void AppendCsvText(std::string_view text, std::string* line, char delimiter = ',');

/// Whether a spreadsheet that opens a csv takes `text` for a formula (or the start of one): it
/// begins with =, +, -, @, a tab or a carriage return.
bool MayRunAsFormula(std::string_view text);

/// AppendCsvText, with an apostrophe before a text that MayRunAsFormula, when `escapeFormulas`:
/// spreadsheets show such a text as it is and hide the apostrophe.
void AppendCsvTextEscapingFormulas(std::string_view text, bool escapeFormulas, std::string* line,
                                   char delimiter = ',');

/// Appends `text` as a JSON string, quotes included: the quote, the backslash and every control
/// character escaped.
void AppendJsonString(std::string_view text, std::string* line);

/// Appends `value` with `precision` decimal places (0 to 10; others are brought into that
/// range), no padding, no blank: the digits the sdf and cdf forms show.
void AppendNumberText(double value, int precision, std::string* line);

/// Appends `value` as a JSON number with the digits AppendNumberText gives; an infinity or NaN,
/// which JSON has no number for, as null.
void AppendJsonNumber(double value, int precision, std::string* line);
