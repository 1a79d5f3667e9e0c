// The xlsx sink: the lines and the drawings of a run through the command line's xlsx output.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/counted_text.h"
#include "extract/number_text.h"
#include "tagsift/xlsx.h"
#include "xlsx/xlsx_output.h"
#include "xlsx/xlsx_workbook.h"

namespace tagsift {

struct XlsxSink::State {
  Writer write;
  Sink* next = nullptr;
  std::vector<std::string> names;  // per column
  XlsxOutput output;
  bool opened = false;
  std::vector<XlsxCell> cells;
  // Per column: the lines of the current drawing whose value was cut, and the most characters.
  std::vector<std::pair<uint64_t, size_t>> cuts;
};

bool XlsxAvailable() { return XlsxBuiltIn(); }

XlsxSink::XlsxSink(const Template& tmpl, Writer write, Sink* next)
    : state_(std::make_unique<State>()) {
  state_->write = std::move(write);
  state_->next = next;
  std::vector<XlsxColumn> columns;
  for (const Column& column : tmpl.columns()) {
    columns.push_back({column.name, column.type == ColumnType::kNumber, column.precision});
    state_->names.push_back(column.name);
  }
  state_->cuts.assign(columns.size(), {0, 0});
  state_->opened = OpenXlsxOutput(&state_->output, "Lines", columns, "lines");
}

XlsxSink::~XlsxSink() = default;

bool XlsxSink::Found(uint64_t drawings) {
  return state_->next == nullptr || state_->next->Found(drawings);
}

bool XlsxSink::Line(std::span<const Cell> cells) {
  State& state = *state_;
  if (!state.opened) return false;
  state.cells.assign(cells.size(), XlsxCell{});
  for (size_t at = 0; at < cells.size(); ++at) {
    const Cell& cell = cells[at];
    XlsxCell& out = state.cells[at];
    out.text = cell.text;
    if (cell.type == CellType::kText) out.type = XlsxCellType::kText;
    if (cell.type == CellType::kNumber) {
      // The number the csv writes (its digits read back); one a sheet has none for as its text.
      out.number = AttributeNumber(cell.text);
      out.type = std::isfinite(cell.number) ? XlsxCellType::kNumber : XlsxCellType::kText;
    }
  }
  state.output.cuts.clear();
  if (!AddXlsxRow(&state.output.writer, state.cells.data(), state.cells.size(),
                  &state.output.cuts)) {
    state.output.error = state.output.writer.error;
    return false;
  }
  for (const XlsxCut& cut : state.output.cuts) {
    ++state.cuts[cut.column].first;
    state.cuts[cut.column].second = std::max(state.cuts[cut.column].second, cut.characters);
  }
  return state.next == nullptr || state.next->Line(cells);
}

bool XlsxSink::Drawing(const DrawingReport& report) {
  State& state = *state_;
  state.output.drawings.push_back({report.path, Name(report.state), report.reason, report.lines});
  bool going = true;
  for (size_t column = 0; column < state.cuts.size(); ++column) {
    auto& [lines, most] = state.cuts[column];
    if (lines == 0) continue;
    Status warning;
    warning.code = StatusCode::kValueCut;
    warning.severity = Severity::kWarn;
    warning.text = report.path + ": " + state.names[column] + " has " + GroupedCount(most) +
                   " characters, more than a cell holds (" + GroupedCount(kXlsxCellCharacters) +
                   "); cut to " + GroupedCount(kXlsxCellCharacters) + " in " + GroupedCount(lines) +
                   (lines == 1 ? " line" : " lines");
    lines = 0;
    most = 0;
    if (going && state.next != nullptr) going = state.next->Warning(warning);
  }
  return going && (state.next == nullptr || state.next->Drawing(report));
}

bool XlsxSink::Warning(const Status& warning) {
  return state_->next == nullptr || state_->next->Warning(warning);
}

Status XlsxSink::Finish() {
  State& state = *state_;
  Status status;
  if (state.opened && state.output.error.empty() && FinishXlsxOutput(&state.output, state.write)) {
    state.opened = false;
    if (const size_t cut = state.output.drawingPathsCut; cut > 0) {
      status.code = StatusCode::kValueCut;
      status.severity = Severity::kWarn;
      status.text = "the sheet Drawings: " + GroupedCount(cut) + (cut == 1 ? " path" : " paths") +
                    " longer than a cell holds (" + GroupedCount(kXlsxCellCharacters) +
                    " characters), cut to it";
    }
    return status;
  }
  status.code = StatusCode::kSetting;
  status.severity = Severity::kFatal;
  status.text = "cannot write the workbook: " + state.output.error;
  DiscardXlsxOutput(&state.output);
  state.opened = false;
  return status;
}

}  // namespace tagsift
