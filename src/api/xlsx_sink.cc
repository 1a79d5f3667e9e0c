// The xlsx sink: the lines (or the tag inventory) and the drawings of a run as a workbook.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "extract/inventory_text.h"
#include "extract/number_text.h"
#include "tagsift/xlsx.h"
#include "xlsx/xlsx_output.h"
#include "xlsx/xlsx_workbook.h"

namespace tagsift {

struct XlsxSink::State {
  Writer write;
  // Not owned, and may be null: the sink then works alone, and each call that would be passed on
  // counts as accepted.
  Sink* next = nullptr;
  bool inventory = false;  // the workbook of a tag inventory
  XlsxOutput output;
  // True from a successful open until Finish; AddRow takes rows only while it is set.
  bool opened = false;
  std::vector<XlsxCell> cells;
  std::string sheetText;  // of the last row
};

namespace {

Status Said(StatusCode code, Severity severity, std::string text) {
  Status status;
  status.code = code;
  status.severity = severity;
  status.text = std::move(text);
  return status;
}

/// Writes the row in state.cells; a sheet the table goes on to is said to `next`. False when the
/// workbook failed or `next` stopped the run.
bool AddRow(XlsxSink::State* state) {
  if (!state->opened) return false;
  if (!AddXlsxOutputRow(&state->output, state->cells.data(), state->cells.size(),
                        &state->sheetText)) {
    return false;
  }
  // An empty `sheetText` means the row stayed on its sheet. A new sheet is no fault, so it goes
  // through Warning with severity kOk.
  return state->sheetText.empty() || state->next == nullptr ||
         state->next->Warning(Said(StatusCode::kNextSheet, Severity::kOk, state->sheetText));
}

/// Says what was cut of the values since the last call, each as a warning to `next`.
bool SayCuts(XlsxSink::State* state, const std::string& where) {
  bool going = true;
  for (std::string& text : TakeXlsxCutTexts(&state->output, where)) {
    // Once `next` has said stop, the remaining texts are dropped, not sent. The loop runs without
    // a `next` too, so that the cuts are taken from the output either way.
    if (going && state->next != nullptr) {
      going = state->next->Warning(Said(StatusCode::kValueCut, Severity::kWarn, std::move(text)));
    }
  }
  return going;
}

}  // namespace

bool XlsxAvailable() { return XlsxBuiltIn(); }

XlsxSink::XlsxSink(const Template& tmpl, Writer write, Sink* next, const XlsxOptions& options)
    : state_(std::make_unique<State>()) {
  state_->write = std::move(write);
  state_->next = next;
  const std::vector<std::string> names = ColumnNames(tmpl, options.codepage);
  const std::vector<Column>& shown = tmpl.columns();
  std::vector<XlsxColumn> columns;
  // Names and columns are paired by position up to the shorter list.
  for (size_t at = 0; at < shown.size() && at < names.size(); ++at) {
    columns.push_back({names[at], shown[at].type == ColumnType::kNumber, shown[at].precision});
  }
  // A constructor returns no status, so a failed open shows later: AddRow refuses each row and
  // Finish gives the error.
  state_->opened = OpenXlsxOutput(&state_->output, "Lines", columns, "lines", "lines");
}

XlsxSink::XlsxSink(Writer write, Sink* next) : state_(std::make_unique<State>()) {
  state_->write = std::move(write);
  state_->next = next;
  state_->inventory = true;
  std::vector<XlsxColumn> columns;
  for (size_t column = 0; column < kInventoryColumns; ++column) {
    columns.push_back({InventoryColumnName(column), InventoryColumnIsCount(column), 0});
  }
  state_->opened = OpenXlsxOutput(&state_->output, "Tags", columns, "tags", "insertions");
}

// Defined here because unique_ptr needs the complete State to delete it.
XlsxSink::~XlsxSink() = default;

bool XlsxSink::Searching(uint64_t found, const std::string& folder) {
  return state_->next == nullptr || state_->next->Searching(found, folder);
}

bool XlsxSink::Found(uint64_t drawings) {
  return state_->next == nullptr || state_->next->Found(drawings);
}

bool XlsxSink::Line(std::span<const Cell> cells) {
  State& state = *state_;
  // Assigning fresh cells clears what the row before left, while the vector's memory is used again
  // from line to line.
  state.cells.assign(cells.size(), XlsxCell{});
  for (size_t at = 0; at < cells.size(); ++at) {
    const Cell& cell = cells[at];
    XlsxCell& out = state.cells[at];
    out.text = cell.text;
    if (cell.type == CellType::kText) out.type = XlsxCellType::kText;
    if (cell.type == CellType::kNumber) {
      // The number the csv writes (its digits read back); one a sheet has none for as its text.
      out.number = AttributeNumber(cell.text);
      // Finiteness is asked of the cell's own number, not of the one read back from its text. A
      // cell whose number is NaN or infinite thus becomes a text cell showing `cell.text`.
      out.type = std::isfinite(cell.number) ? XlsxCellType::kNumber : XlsxCellType::kText;
    }
  }
  // The workbook comes first: a row it did not take never reaches `next`, which otherwise gets the
  // cells as they came in.
  return AddRow(&state) && (state.next == nullptr || state.next->Line(cells));
}

bool XlsxSink::Lines(std::string_view bytes) {
  return state_->next == nullptr || state_->next->Lines(bytes);
}

bool XlsxSink::Drawing(const DrawingReport& report) {
  State& state = *state_;
  // Recorded before `next` is asked, so the drawing is in the workbook's list even when `next`
  // stops the run at it.
  state.output.drawings.push_back({report.path, Name(report.state), report.reason, report.lines});
  // The values cut are said after the drawing's report, as the values that are no numbers.
  return (state.next == nullptr || state.next->Drawing(report)) && SayCuts(&state, report.path);
}

bool XlsxSink::Warning(const Status& warning) {
  return state_->next == nullptr || state_->next->Warning(warning);
}

bool XlsxSink::Rows(const TagInventory& inventory) {
  State& state = *state_;
  if (!state.inventory) {
    // An earlier error is kept, as the first one is the cause. Setting the text also makes Finish
    // fail instead of writing the workbook.
    if (state.output.error.empty()) state.output.error = "the workbook is one of lines";
    return false;
  }
  // An inventory without rows counts as written.
  bool written = true;
  for (const InventoryRow& row : inventory.rows()) {
    // The order must be that of InventoryColumnName, which gave the headings, and of
    // InventoryColumnIsCount, which picks the number cells below.
    const std::string texts[kInventoryColumns] = {row.block,
                                                  row.tag,
                                                  std::to_string(row.insertions),
                                                  std::to_string(row.drawings),
                                                  std::to_string(row.width),
                                                  row.numeric ? "true" : "false",
                                                  row.sample};
    state.cells.assign(kInventoryColumns, XlsxCell{});
    for (size_t column = 0; column < kInventoryColumns; ++column) {
      const bool count = InventoryColumnIsCount(column);
      // A count is stored both ways: 120 insertions give the text "120" and the number 120 read
      // back from it. Other cells get the number 0.
      state.cells[column] = {count ? XlsxCellType::kNumber : XlsxCellType::kText, texts[column],
                             count ? AttributeNumber(texts[column]) : 0};
    }
    written = AddRow(&state);
    if (!written) break;
  }
  // SayCuts stands first so that the cuts are said even when a row failed; the other way round, &&
  // would skip it.
  return SayCuts(&state, "the tag inventory") && written;
}

const std::string& XlsxSink::error() const { return state_->output.error; }

Status XlsxSink::Finish() {
  State& state = *state_;
  // The order matters: an output that never opened or already has an error is not finished, so
  // `write` is not handed over for it.
  if (state.opened && state.output.error.empty() && FinishXlsxOutput(&state.output, state.write)) {
    // Rows after this are refused, and a second Finish would take the failure path, so it is
    // called once.
    state.opened = false;
    const std::string cut = XlsxDrawingPathsCutText(state.output);
    // Cut drawing paths leave the workbook written; the status is a warning, not a failure.
    return cut.empty() ? Status{} : Said(StatusCode::kValueCut, Severity::kWarn, cut);
  }
  DiscardXlsxOutput(&state.output);
  state.opened = false;
  // The error is read after the discard, so DiscardXlsxOutput has to leave that text in place.
  return Said(StatusCode::kSetting, Severity::kFatal,
              "cannot write the workbook: " + state.output.error);
}

}  // namespace tagsift
