#pragma once
// An xlsx workbook of typed cells, written through libxlsxwriter: one or more tables, each a
// sheet (continued on further sheets when it has more rows than a sheet holds) with its header
// row frozen, an autofilter over its columns and column widths from its values. Texts are text
// cells, whatever they look like (never a formula or a date); numbers are number cells shown
// with their column's decimal places; an absent value is an empty cell.
//
// The rows go to temporary files in a folder the caller gives, and the workbook is written to
// the file the caller names only when it is finished. Built without libxlsxwriter, every call
// fails with "xlsx not built in".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The most characters a cell holds, and the most rows a sheet holds (the header row included).
inline constexpr size_t kXlsxCellCharacters = 32767;
inline constexpr uint32_t kXlsxSheetRows = 1048576;

/// Whether the program was built with the xlsx writer.
bool XlsxBuiltIn();

enum class XlsxCellType : uint8_t { kAbsent, kText, kNumber };

/// One value: a UTF-8 text, or a number.
struct XlsxCell {
  XlsxCellType type = XlsxCellType::kAbsent;
  std::string_view text;
  double number = 0;
};

/// A table's column: its header name (UTF-8), and for numbers their decimal places (0 to 10).
struct XlsxColumn {
  std::string name;
  bool number = false;
  int precision = 0;
};

/// A value that was longer than a cell holds and cut to kXlsxCellCharacters characters.
struct XlsxCut {
  size_t column = 0;
  size_t characters = 0;  // the characters it had
};

struct XlsxBook;  // the library's workbook and what is kept of the sheets
struct XlsxBookDeleter {
  void operator()(XlsxBook* book) const;
};

struct XlsxWriter {
  std::unique_ptr<XlsxBook, XlsxBookDeleter> book;
  std::string error;  // why the last call failed
  /// For tests: the rows of a sheet, its header included (a sheet holds kXlsxSheetRows).
  uint32_t sheetRows = kXlsxSheetRows;
};

/// Starts a workbook that FinishXlsxWriter writes to `path`, its temporary files in
/// `temporaryFolder`. `created` is the time the document properties give (seconds since 1970);
/// 0 for now.
bool OpenXlsxWriter(XlsxWriter* writer, const std::string& path, const std::string& temporaryFolder,
                    int64_t created = 0);

/// Starts a table on a new sheet named `sheetName` (its continuations "sheetName 2", ...) and
/// writes its header row; the table before it is done.
bool AddXlsxTable(XlsxWriter* writer, const std::string& sheetName,
                  const std::vector<XlsxColumn>& columns);

/// Writes one row of the current table, one cell per column (fewer cells leave the rest empty).
/// A text longer than a cell holds is cut to kXlsxCellCharacters characters and listed in
/// `cuts`. False when the library failed (writer->error says why).
bool AddXlsxRow(XlsxWriter* writer, const XlsxCell* cells, size_t count,
                std::vector<XlsxCut>* cuts);

/// The sheets the current table takes so far (1 until it outgrows its first).
size_t XlsxTableSheets(const XlsxWriter& writer);

/// Writes the workbook to its file. False, with writer->error set, when the library failed.
bool FinishXlsxWriter(XlsxWriter* writer);

/// Ends the workbook without writing it (its temporary files removed).
void DiscardXlsxWriter(XlsxWriter* writer);
