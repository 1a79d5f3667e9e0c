#pragma once
// The xlsx output of a run: the extract's lines (or the tag inventory) as a table of typed
// cells, and a sheet that lists every drawing read with its status and line count. The workbook
// is made in a temporary folder of the run's own and, once whole, its bytes are handed on (the
// command line writes them to its output like those of any other form, so that a run that fails
// leaves the old file as it was).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/xlsx_workbook.h"

/// The temporary folder, removed with its files when the output ends (whichever way); the
/// workbook in it and the folder are removed by an interrupt too.
struct XlsxFolder {
  std::string path;
  std::string workbook;  // path/extract.xlsx
  bool guarded = false;
  ~XlsxFolder();
};

/// One drawing as the drawings sheet lists it.
struct XlsxDrawingRow {
  std::string path;
  std::string status;  // "read", "damaged" or "skipped"
  std::string detail;  // where the damage is, or why it was skipped
  uint64_t lines = 0;
};

struct XlsxOutput {
  std::unique_ptr<XlsxFolder> folder;
  XlsxWriter writer;
  std::string countName;  // the drawings sheet's count column: "lines" or "insertions"
  std::vector<XlsxDrawingRow> drawings;
  std::vector<XlsxCut> cuts;   // of the last row
  size_t drawingPathsCut = 0;  // paths on the drawings sheet longer than a cell holds, cut
  std::string error;
};

/// Starts the workbook with its first table: the sheet `sheetName` with `columns`. False with
/// `error` set when it cannot be started.
bool OpenXlsxOutput(XlsxOutput* output, const std::string& sheetName,
                    const std::vector<XlsxColumn>& columns, const std::string& countName);

/// Writes the drawings sheet and the workbook, then hands the workbook's bytes to `write`, in
/// pieces. False with `error` set when any of it failed (or `write` returned false).
bool FinishXlsxOutput(XlsxOutput* output, const std::function<bool(std::string_view)>& write);

/// Ends the workbook unwritten and removes its temporary folder.
void DiscardXlsxOutput(XlsxOutput* output);
