// Cells into the csv and jsonl bytes of the modern command line, through its own line writer.
#include <utility>

#include "api/parts.h"
#include "extract/csv_jsonl_text.h"

namespace tagsift {

namespace {

// Turns cells into csv or jsonl text and passes it to a caller's write function. A Formatter holds
// its settings in shared constant parts, filled once from the template and options, so its copies
// share them. FormattingSink writes the header ahead of the first line, then formats and writes
// each line before handing the same call to the next sink, if there is one. A false from the
// writer or the next sink goes back to the caller, which ends the run.
Formatter::Parts FormParts(const Template& tmpl, const FormatOptions& options, bool jsonLines) {
  Formatter::Parts parts;
  parts.form.jsonLines = jsonLines;
  parts.form.delimiter = options.delimiter;
  parts.form.escapeFormulas = options.escapeFormulas;
  // An unknown name falls back to the default page here, whereas Extract ends with a fatal status
  // for one.
  if (!CodepageOf(options.codepage, &parts.form.codepage)) parts.form.codepage = kDefaultCodepage;
  parts.form.fieldNames = tmpl.parts().fieldNames;
  parts.form.fieldShown = tmpl.parts().fieldShown;
  parts.header = options.header;
  parts.bom = options.bom;
  return parts;
}

ModernCell ToModernCell(const Cell& cell) {
  switch (cell.type) {
    case CellType::kText:
      return {ModernCellType::kText, cell.text, 0};
    case CellType::kNumber:
      return {ModernCellType::kNumber, cell.text, cell.number};
    case CellType::kAbsent:
      break;
  }
  return {};
}

}  // namespace

Formatter Formatter::Csv(const Template& tmpl, const FormatOptions& options) {
  Formatter formatter;
  formatter.parts_ = std::make_shared<const Parts>(FormParts(tmpl, options, false));
  return formatter;
}

Formatter Formatter::Jsonl(const Template& tmpl, const FormatOptions& options) {
  Formatter formatter;
  formatter.parts_ = std::make_shared<const Parts>(FormParts(tmpl, options, true));
  return formatter;
}

std::string Formatter::Header() const {
  if (parts_->form.jsonLines) return "";
  // The byte order mark doesn't depend on the header option: with bom set and header off, the
  // result is the mark alone.
  std::string header(parts_->bom ? kUtf8ByteOrderMark : "");
  if (parts_->header) header += CsvHeader(parts_->form);
  return header;
}

void Formatter::AppendLine(std::span<const Cell> cells, std::string* out) const {
  ModernCell local[32];
  std::vector<ModernCell> many;
  ModernCell* converted = local;
  // Up to 32 cells are converted on the stack; a line of 33 takes the vector instead.
  if (cells.size() > std::size(local)) {
    many.resize(cells.size());
    converted = many.data();
  }
  for (size_t index = 0; index < cells.size(); ++index)
    converted[index] = ToModernCell(cells[index]);
  AppendModernLine(parts_->form, converted, cells.size(), out);
}

FormattingSink::FormattingSink(Formatter formatter, Writer write, Sink* next)
    : formatter_(std::move(formatter)), write_(std::move(write)), next_(next) {}

bool FormattingSink::WriteHeader() {
  if (headerWritten_) return true;
  // Set before the write, so the header is attempted once, whatever write_ returns.
  headerWritten_ = true;
  const std::string header = formatter_.Header();
  return header.empty() || write_(header);
}

bool FormattingSink::Found(uint64_t drawings) {
  // Written here too, so that a run without lines still gets its header; Line covers lines that
  // arrive before the search has ended.
  if (!WriteHeader()) return false;
  return next_ == nullptr || next_->Found(drawings);
}

bool FormattingSink::Line(std::span<const Cell> cells) {
  if (!WriteHeader()) return false;
  line_.clear();
  formatter_.AppendLine(cells, &line_);
  if (!write_(line_)) return false;
  return next_ == nullptr || next_->Line(cells);
}

bool FormattingSink::Drawing(const DrawingReport& report) {
  return next_ == nullptr || next_->Drawing(report);
}

bool FormattingSink::Warning(const Status& warning) {
  return next_ == nullptr || next_->Warning(warning);
}

}  // namespace tagsift
