#pragma once
// The xlsx form of the modern command line (-f xlsx) as a sink of the library: the lines as a
// sheet of typed cells and the drawings as a sheet of their statuses, the same workbook that
// `tagsift -f xlsx` writes for the same drawings.
#include <memory>
#include <string_view>

#include "tagsift/tagsift.h"

namespace tagsift {

/// Whether this build of the library writes xlsx (it is built with libxlsxwriter).
bool XlsxAvailable();

/// Writes the lines and the drawings of a run as an xlsx workbook: the sheet "Lines" with the
/// template's columns (texts as text cells, numbers as number cells holding the number the csv
/// writes, shown with the column's decimal places, absent values as empty cells; the header
/// frozen, an autofilter, widths from the values) and the sheet "Drawings" (path, read / damaged
/// / skipped, where or why, lines). The rows wait in a temporary folder of the sink's own; Finish
/// hands the whole workbook to `write`, in pieces. A value longer than a cell holds (32,767
/// characters) is cut to that and said as a warning (kValueCut) to `next`, which gets every call
/// too, when given.
class XlsxSink : public Sink {
 public:
  using Writer = std::function<bool(std::string_view bytes)>;
  XlsxSink(const Template& tmpl, Writer write, Sink* next = nullptr);
  ~XlsxSink() override;

  bool Found(uint64_t drawings) override;
  bool Line(std::span<const Cell> cells) override;
  bool Drawing(const DrawingReport& report) override;
  bool Warning(const Status& warning) override;

  /// Writes the workbook to `write`, once the run has returned. A warning (kValueCut) when a path
  /// on the sheet Drawings was cut to fit its cell; fatal (kSetting) when this build has no
  /// xlsx, or when the workbook could not be made or written. The sink is done after it.
  Status Finish();

  struct State;  // the library's own

 private:
  std::unique_ptr<State> state_;
};

}  // namespace tagsift
