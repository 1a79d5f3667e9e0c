// The xlsx workbook through libxlsxwriter, in its constant-memory mode: each row goes to the
// sheet's temporary file as it is written, so that a workbook of a million rows takes no more
// memory than one of ten.
#include "xlsx/xlsx_workbook.h"

#include <algorithm>
#include <cstdio>

#ifdef TAGSIFT_XLSX
#include <xlsxwriter.h>
#endif

namespace {

constexpr const char kNotBuiltIn[] = "xlsx not built in";

}  // namespace

#ifndef TAGSIFT_XLSX

struct XlsxBook {};

void XlsxBookDeleter::operator()(XlsxBook* book) const { delete book; }

bool XlsxBuiltIn() { return false; }

bool OpenXlsxWriter(XlsxWriter* writer, const std::string&, const std::string&, int64_t) {
  writer->error = kNotBuiltIn;
  return false;
}

bool AddXlsxTable(XlsxWriter* writer, const std::string&, const std::vector<XlsxColumn>&) {
  writer->error = kNotBuiltIn;
  return false;
}

bool AddXlsxRow(XlsxWriter* writer, const XlsxCell*, size_t, std::vector<XlsxCut>*) {
  writer->error = kNotBuiltIn;
  return false;
}

size_t XlsxTableSheets(const XlsxWriter&) { return 0; }

bool FinishXlsxWriter(XlsxWriter* writer) {
  writer->error = kNotBuiltIn;
  return false;
}

void DiscardXlsxWriter(XlsxWriter* writer) { writer->book.reset(); }

#else

struct XlsxBook {
  lxw_workbook* workbook = nullptr;
  lxw_doc_properties properties = {};
  lxw_format* header = nullptr;
  lxw_format* numbers[11] = {};  // per decimal places
  // The current table.
  std::string sheetName;
  std::vector<XlsxColumn> columns;
  std::vector<lxw_worksheet*> sheets;
  std::vector<uint32_t> sheetRows;  // per sheet: its rows, the header included
  std::vector<size_t> widths;       // per column: the most characters of a value or the name
  std::string text;                 // a cell's text as the sheet holds it
};

void XlsxBookDeleter::operator()(XlsxBook* book) const {
  if (book->workbook != nullptr) lxw_workbook_free(book->workbook);
  delete book;
}

namespace {

/// The widest column made: wider values are cut in view only.
constexpr size_t kWidestColumn = 80;

bool Failed(XlsxWriter* writer, lxw_error error) {
  if (error == LXW_NO_ERROR) return false;
  writer->error = lxw_strerror(error);
  return true;
}

/// The length of the UTF-8 sequence that begins with `lead` (1 for a byte that begins none).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

size_t Characters(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

/// Whether `text` at `at` holds "_xHHHH_", which a spreadsheet reads as the character HHHH.
bool LooksEscaped(std::string_view text, size_t at) {
  if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
    return false;
  }
  return std::all_of(text.begin() + at + 2, text.begin() + at + 6, IsHexDigit);
}

/// `text` as a cell holds it, in `cell`: a control character (which XML cannot carry) as
/// "_xHHHH_", and the "_" of a text that reads so already as "_x005F_", as spreadsheets write
/// them; a tab and a line end stay. At most kXlsxCellCharacters characters; false when the text
/// had to be cut.
bool CellText(std::string_view text, std::string* cell) {
  cell->clear();
  size_t characters = 0;
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    char escape[8] = {};
    size_t length = std::min(SequenceLength(c), text.size() - at);
    std::string_view piece = text.substr(at, length);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "_x%04X_", c);
      piece = escape;
    } else if (LooksEscaped(text, at)) {
      piece = "_x005F_";
    }
    const size_t pieceCharacters = piece.size() == length ? 1 : piece.size();
    if (characters + pieceCharacters > kXlsxCellCharacters) return false;
    characters += pieceCharacters;
    cell->append(piece);
    at += length;
  }
  return true;
}

std::string NumberFormat(int precision) {
  std::string format = "0";
  if (precision > 0) format.append(".").append(static_cast<size_t>(precision), '0');
  return format;
}

lxw_format* NumberFormatOf(XlsxBook* book, int precision) {
  precision = std::clamp(precision, 0, 10);
  lxw_format*& format = book->numbers[precision];
  if (format == nullptr) {
    format = workbook_add_format(book->workbook);
    format_set_num_format(format, NumberFormat(precision).c_str());
  }
  return format;
}

/// Starts a sheet of the current table: its name, its header row, frozen.
bool AddSheet(XlsxWriter* writer) {
  XlsxBook& book = *writer->book;
  std::string name = book.sheetName;
  if (!book.sheets.empty()) name.append(" ").append(std::to_string(book.sheets.size() + 1));
  lxw_worksheet* sheet = workbook_add_worksheet(book.workbook, name.c_str());
  if (sheet == nullptr) {
    writer->error = "cannot add the sheet " + name;
    return false;
  }
  for (size_t column = 0; column < book.columns.size(); ++column) {
    CellText(book.columns[column].name, &book.text);
    if (Failed(writer, worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column),
                                              book.text.c_str(), book.header))) {
      return false;
    }
  }
  worksheet_freeze_panes(sheet, 1, 0);
  book.sheets.push_back(sheet);
  book.sheetRows.push_back(1);
  return true;
}

/// Ends the current table: the autofilter and the column widths on each of its sheets.
bool EndTable(XlsxWriter* writer) {
  XlsxBook& book = *writer->book;
  if (book.columns.empty()) return true;
  const lxw_col_t lastColumn = static_cast<lxw_col_t>(book.columns.size() - 1);
  for (size_t index = 0; index < book.sheets.size(); ++index) {
    lxw_worksheet* sheet = book.sheets[index];
    if (Failed(writer, worksheet_autofilter(sheet, 0, 0, book.sheetRows[index] - 1, lastColumn))) {
      return false;
    }
    for (size_t column = 0; column < book.columns.size(); ++column) {
      const double width = static_cast<double>(std::min(book.widths[column], kWidestColumn) + 2);
      const lxw_col_t at = static_cast<lxw_col_t>(column);
      if (Failed(writer, worksheet_set_column(sheet, at, at, width, nullptr))) return false;
    }
  }
  book.columns.clear();
  book.sheets.clear();
  book.sheetRows.clear();
  return true;
}

}  // namespace

bool XlsxBuiltIn() { return true; }

bool OpenXlsxWriter(XlsxWriter* writer, const std::string& path, const std::string& temporaryFolder,
                    int64_t created) {
  writer->book.reset(new XlsxBook);
  writer->error.clear();
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = const_cast<char*>(temporaryFolder.c_str());  // copied by the library
  options.use_zip64 = LXW_TRUE;                                 // a workbook of more than 4 GiB
  XlsxBook& book = *writer->book;
  book.workbook = workbook_new_opt(path.c_str(), &options);
  if (book.workbook == nullptr) {
    writer->error = "cannot start the workbook";
    writer->book.reset();
    return false;
  }
  book.properties.created = static_cast<time_t>(created);
  if (Failed(writer, workbook_set_properties(book.workbook, &book.properties))) return false;
  book.header = workbook_add_format(book.workbook);
  format_set_bold(book.header);
  return true;
}

bool AddXlsxTable(XlsxWriter* writer, const std::string& sheetName,
                  const std::vector<XlsxColumn>& columns) {
  if (!writer->book || !EndTable(writer)) return false;
  XlsxBook& book = *writer->book;
  book.sheetName = sheetName;
  book.columns = columns;
  book.widths.assign(columns.size(), 0);
  for (size_t column = 0; column < columns.size(); ++column) {
    book.widths[column] = Characters(columns[column].name);
  }
  return AddSheet(writer);
}

bool AddXlsxRow(XlsxWriter* writer, const XlsxCell* cells, size_t count,
                std::vector<XlsxCut>* cuts) {
  XlsxBook& book = *writer->book;
  if (book.sheetRows.back() >= writer->sheetRows && !AddSheet(writer)) return false;
  lxw_worksheet* sheet = book.sheets.back();
  const lxw_row_t row = book.sheetRows.back();
  count = std::min(count, book.columns.size());
  for (size_t column = 0; column < count; ++column) {
    const XlsxCell& cell = cells[column];
    const lxw_col_t at = static_cast<lxw_col_t>(column);
    if (cell.type == XlsxCellType::kAbsent) continue;
    const size_t characters = Characters(cell.text);
    book.widths[column] = std::max(book.widths[column], characters);
    lxw_error error;
    if (cell.type == XlsxCellType::kNumber) {
      error = worksheet_write_number(sheet, row, at, cell.number,
                                     NumberFormatOf(&book, book.columns[column].precision));
    } else {
      if (!CellText(cell.text, &book.text)) cuts->push_back({column, characters});
      // An empty text is an empty cell, as the csv's empty field.
      error = book.text.empty()
                  ? LXW_NO_ERROR
                  : worksheet_write_string(sheet, row, at, book.text.c_str(), nullptr);
    }
    if (Failed(writer, error)) return false;
  }
  ++book.sheetRows.back();
  return true;
}

size_t XlsxTableSheets(const XlsxWriter& writer) {
  return writer.book ? writer.book->sheets.size() : 0;
}

bool FinishXlsxWriter(XlsxWriter* writer) {
  if (!writer->book || !EndTable(writer)) return false;
  lxw_workbook* workbook = writer->book->workbook;
  writer->book->workbook = nullptr;  // closing frees it, whatever the outcome
  const lxw_error error = workbook_close(workbook);
  writer->book.reset();
  return !Failed(writer, error);
}

void DiscardXlsxWriter(XlsxWriter* writer) { writer->book.reset(); }

#endif
