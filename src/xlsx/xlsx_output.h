#pragma once
// The xlsx output of a run: the extract's lines (or the tag inventory) as a table of typed
// cells, and a sheet that lists every drawing read with its status and line count. The workbook
// is made in a temporary folder of the run's own and, once whole, its bytes are handed on (the
// command line writes them to its output like those of any other form, so that a run that fails
// leaves the old file as it was). The texts that say what was cut to fit a cell, and that a
// table goes on to a further sheet, are made here too.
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

/// What was cut of one column's values since its last report.
struct XlsxColumnCuts {
  uint64_t rows = 0;
  size_t mostCharacters = 0;
};

struct XlsxOutput {
  std::unique_ptr<XlsxFolder> folder;
  XlsxWriter writer;
  std::string sheetName;  // the first table's
  std::string rowName;    // its rows as the texts name them: "lines" or "tags"
  std::string countName;  // the drawings sheet's count column: "lines" or "insertions"
  std::vector<std::string> columnNames;    // the first table's
  std::vector<XlsxColumnCuts> columnCuts;  // per column of the first table
  std::vector<XlsxDrawingRow> drawings;
  std::vector<XlsxCut> cuts;   // of the last row
  size_t drawingPathsCut = 0;  // paths on the drawings sheet longer than a cell holds, cut
  std::string error;
};

/// Starts the workbook with its first table: the sheet `sheetName` with `columns`, its rows
/// named `rowName` and the drawings' counts `countName`. False with `error` set when it cannot
/// be started.
bool OpenXlsxOutput(XlsxOutput* output, const std::string& sheetName,
                    const std::vector<XlsxColumn>& columns, const std::string& rowName,
                    const std::string& countName);

/// Writes one row of the first table; its values that were cut are counted for
/// TakeXlsxCutTexts. When the table goes on to a further sheet with it, `sheetText` says so
/// ("more lines than a sheet holds (1,048,575 below its header): those after 1,048,575 go on
/// the sheet Lines 2"), else it is emptied. False with `error` set when the workbook failed.
bool AddXlsxOutputRow(XlsxOutput* output, const XlsxCell* cells, size_t count,
                      std::string* sheetText);

/// What was cut of the first table's values since the last call, one text per column ("WHERE:
/// NAME has 40,000 characters, more than a cell holds (32,767); cut to 32,767 in 2 lines").
std::vector<std::string> TakeXlsxCutTexts(XlsxOutput* output, const std::string& where);

/// Writes the drawings sheet and the workbook, then hands the workbook's bytes to `write`, in
/// pieces. False with `error` set when any of it failed (or `write` returned false).
bool FinishXlsxOutput(XlsxOutput* output, const std::function<bool(std::string_view)>& write);

/// What FinishXlsxOutput cut of the paths on the drawings sheet ("the sheet Drawings: 1 path
/// longer than a cell holds (32,767 characters), cut to it"); "" when nothing.
std::string XlsxDrawingPathsCutText(const XlsxOutput& output);

/// Ends the workbook unwritten and removes its temporary folder.
void DiscardXlsxOutput(XlsxOutput* output);
