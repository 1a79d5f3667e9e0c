#pragma once
// The xlsx form of the modern command line as a sink of the library: the workbook that
// `tagsift -f xlsx` writes for an extract (the lines as a sheet of typed cells) and `tagsift
// --tags -f xlsx` for a tag inventory, each with a sheet of the drawings' statuses. The command
// line writes its workbooks through it.
#include <memory>
#include <string>
#include <string_view>

#include "tagsift/tagsift.h"

namespace tagsift {

/// Whether this build of the library writes xlsx (it is built with libxlsxwriter).
bool XlsxAvailable();

/// How an XlsxSink names the columns of the lines.
struct XlsxOptions {
  // The code page of the run (as Settings::codepage): the template's column names are read in
  // it, as the csv header of that run has them ("auto": cp850)
  std::string codepage = "auto";
};

/// Writes the lines (or the tag inventory) and the drawings of a run as an xlsx workbook.
///
/// The lines: the sheet "Lines" with the template's columns (texts as text cells, numbers as
/// number cells holding the number the csv writes, shown with the column's decimal places,
/// absent values as empty cells; the header frozen, an autofilter, widths from the values). The
/// tag inventory: the sheet "Tags" with the columns of the inventory's csv, the counts as number
/// cells. Then the sheet "Drawings" (path, read / damaged / skipped, where or why, and the lines
/// or the insertions). The rows wait in a temporary folder of the sink's own; Finish hands the
/// whole workbook to `write`, in pieces.
///
/// What the sink has to say goes to `next` as a warning: a value longer than a cell holds
/// (32,767 characters) is cut to that, said (kValueCut) after the report of its drawing; a
/// table with more rows than a sheet holds goes on to further sheets ("Lines 2", ...), said
/// (kNextSheet, severity kOk) as its first row there is written. `next`, when given, gets every
/// call of the run too.
class XlsxSink : public Sink {
 public:
  using Writer = std::function<bool(std::string_view bytes)>;
  /// The workbook of an extract: Extract into it with LineForm::kCells.
  XlsxSink(const Template& tmpl, Writer write, Sink* next = nullptr,
           const XlsxOptions& options = {});
  /// The workbook of a tag inventory: Inventory into it, then Rows.
  explicit XlsxSink(Writer write, Sink* next = nullptr);
  ~XlsxSink() override;

  bool Searching(uint64_t found, const std::string& folder) override;
  bool Found(uint64_t drawings) override;
  bool Line(std::span<const Cell> cells) override;
  bool Lines(std::string_view bytes) override;
  bool Drawing(const DrawingReport& report) override;
  bool Warning(const Status& warning) override;

  /// The workbook of a tag inventory: writes the rows of `inventory` (the whole one, or
  /// TagInventory::OfBlocks) on the sheet Tags, once the run has returned; its values that were
  /// cut are said as "the tag inventory: ...". False when the workbook failed (or is one of
  /// lines).
  bool Rows(const TagInventory& inventory);

  /// Why the workbook cannot be written, "" while it can: "xlsx not built in", "cannot make a
  /// temporary folder: ..." from the start (so that a caller can say so before it runs
  /// anything), or why a row or the workbook failed.
  const std::string& error() const;

  /// Writes the workbook to `write`, once the run has returned. A warning (kValueCut) when a path
  /// on the sheet Drawings was cut to fit its cell; fatal (kSetting) when this build has no
  /// xlsx, or when the workbook could not be made or written. The sink is done after it.
  Status Finish();

  struct State;  // the library's own

 private:
  std::unique_ptr<State> state_;
};

}  // namespace tagsift
