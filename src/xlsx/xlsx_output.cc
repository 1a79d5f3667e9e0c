// The xlsx output: the workbook in a temporary folder, then its bytes to the run's output.
#include "xlsx/xlsx_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/counted_text.h"
#include "host/host_file.h"
#include "host/host_temporary.h"
#include "host/signals.h"

namespace {

/// The time the document properties give: SOURCE_DATE_EPOCH when set (for workbooks that are
/// the same byte for byte from the same drawings), else 0, for now.
int64_t CreatedTime() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') return 0;
  char* end = nullptr;
  const long long seconds = std::strtoll(epoch, &end, 10);
  // The whole text must be a positive number: "1700000000" is taken as it is, while "12x" stops
  // short of the terminator and counts as 0, as does a negative value.
  return *end == '\0' && seconds > 0 ? seconds : 0;
}

/// Hands the bytes of the file `path` to `write`; false when it cannot be read whole.
bool CopyFileTo(const std::string& path, const std::function<bool(std::string_view)>& write,
                std::string* error) {
  const int handle = OpenHostFileForReading(path);
  if (handle < 0) {
    *error = std::string("cannot read the workbook made: ") + std::strerror(errno);
    return false;
  }
  char piece[1 << 16];
  int64_t got;
  bool taken = true;
  // Ends at the file's end (0), on a read error (below 0) or once `write` refuses a piece. A
  // refusal leaves `got` positive, so the return value needs both tests to tell a full copy.
  while (taken && (got = ReadHostFile(handle, piece, sizeof piece)) > 0) {
    taken = write(std::string_view(piece, static_cast<size_t>(got)));
  }
  if (got < 0) *error = std::string("cannot read the workbook made: ") + std::strerror(errno);
  if (!taken) *error = "the workbook's bytes were not taken";
  CloseHostFile(handle);
  return taken && got == 0;
}

}  // namespace

// Deletes the folder with what is left in it, so whoever drops the XlsxFolder ends the workbook's
// life on disk. The guards are taken off first, while both paths are still set; an empty path
// means no folder was made.
XlsxFolder::~XlsxFolder() {
  if (guarded) {
    UnguardTemporaryFile(path.c_str());
    UnguardTemporaryFile(workbook.c_str());
  }
  if (!path.empty()) RemoveHostTemporaryFolder(path);
}

bool OpenXlsxOutput(XlsxOutput* output, const std::string& sheetName,
                    const std::vector<XlsxColumn>& columns, const std::string& rowName,
                    const std::string& countName) {
  output->sheetName = sheetName;
  output->rowName = rowName;
  output->countName = countName;
  output->columnNames.clear();
  for (const XlsxColumn& column : columns) output->columnNames.push_back(column.name);
  output->columnCuts.assign(columns.size(), XlsxColumnCuts{});
  if (!XlsxBuiltIn()) {
    output->error = "xlsx not built in";
    return false;
  }
  output->folder = std::make_unique<XlsxFolder>();
  XlsxFolder& folder = *output->folder;
  HoldInterrupts();  // the folder made and guarded, or not made
  const bool made = MakeHostTemporaryFolder(&folder.path);
  // Kept at once, since the calls before the message is built may overwrite errno.
  const int error = errno;
  if (made) {
    folder.workbook = folder.path + "/extract.xlsx";
    // Both paths are guarded or neither: when the folder's guard fails, the workbook's is taken
    // back, because the destructor releases the two on the one flag. A failed guard doesn't fail
    // the opening.
    folder.guarded = GuardTemporaryFile(folder.workbook.c_str());
    if (folder.guarded && !GuardTemporaryFile(folder.path.c_str())) {
      UnguardTemporaryFile(folder.workbook.c_str());
      folder.guarded = false;
    }
  }
  ReleaseInterrupts();
  if (!made) {
    output->error = std::string("cannot make a temporary folder: ") + std::strerror(error);
    return false;
  }
  // A failure here leaves the folder with `output`; it goes when `output->folder` is reset or
  // destroyed.
  if (!OpenXlsxWriter(&output->writer, folder.workbook, folder.path, CreatedTime()) ||
      !AddXlsxTable(&output->writer, sheetName, columns)) {
    output->error = output->writer.error;
    return false;
  }
  return true;
}

bool AddXlsxOutputRow(XlsxOutput* output, const XlsxCell* cells, size_t count,
                      std::string* sheetText) {
  sheetText->clear();
  XlsxWriter& writer = output->writer;
  // Counted before the row is added, so that a higher count afterwards shows that this row opened
  // a new sheet.
  const size_t sheets = XlsxTableSheets(writer);
  output->cuts.clear();
  if (!AddXlsxRow(&writer, cells, count, &output->cuts)) {
    output->error = writer.error;
    return false;
  }
  for (const XlsxCut& cut : output->cuts) {
    // Tallies add up over rows until TakeXlsxCutTexts reports and clears them; `cut.column`
    // indexes the columns as given to OpenXlsxOutput.
    XlsxColumnCuts& cuts = output->columnCuts[cut.column];
    ++cuts.rows;
    cuts.mostCharacters = std::max(cuts.mostCharacters, cut.characters);
  }
  if (XlsxTableSheets(writer) > sheets) {
    // One row of each sheet is its header. With `sheetRows` 1001 and two sheets before this row,
    // `rows` is 1000, and the text says that those after 2000 go on sheet 3.
    const uint64_t rows = writer.sheetRows - 1;
    *sheetText = "more " + output->rowName + " than a sheet holds (" + GroupedCount(rows) +
                 " below its header): those after " + GroupedCount(rows * sheets) +
                 " go on the sheet " + output->sheetName + " " + std::to_string(sheets + 1);
  }
  return true;
}

std::vector<std::string> TakeXlsxCutTexts(XlsxOutput* output, const std::string& where) {
  std::vector<std::string> texts;
  for (size_t column = 0; column < output->columnCuts.size(); ++column) {
    XlsxColumnCuts& cuts = output->columnCuts[column];
    if (cuts.rows == 0) continue;
    texts.push_back(
        where + ": " + output->columnNames[column] + " has " + GroupedCount(cuts.mostCharacters) +
        " characters, more than a cell holds (" + GroupedCount(kXlsxCellCharacters) + "); cut to " +
        GroupedCount(kXlsxCellCharacters) + " in " + Counted(cuts.rows, "line", "lines"));
    // Cleared once reported, so the next call tells only of cuts made after this one.
    cuts = XlsxColumnCuts{};
  }
  return texts;
}

// Adds the table of drawings after the extract's rows, completes the workbook and only then copies
// it out. The folder is gone on return, whether this succeeds or fails, so it can be called once
// per opened output.
bool FinishXlsxOutput(XlsxOutput* output, const std::function<bool(std::string_view)>& write) {
  XlsxWriter& writer = output->writer;
  const std::vector<XlsxColumn> columns = {{"drawing", false, 0},
                                           {"status", false, 0},
                                           {"detail", false, 0},
                                           {output->countName, true, 0}};
  bool written = AddXlsxTable(&writer, "Drawings", columns);
  std::vector<XlsxCut> cuts;
  for (const XlsxDrawingRow& drawing : output->drawings) {
    if (!written) break;
    const std::string count = std::to_string(drawing.lines);
    const XlsxCell cells[] = {
        {XlsxCellType::kText, drawing.path, 0},
        {XlsxCellType::kText, drawing.status, 0},
        {drawing.detail.empty() ? XlsxCellType::kAbsent : XlsxCellType::kText, drawing.detail, 0},
        {XlsxCellType::kNumber, count, static_cast<double>(drawing.lines)}};
    cuts.clear();
    written = AddXlsxRow(&writer, cells, std::size(cells), &cuts);
    output->drawingPathsCut += !cuts.empty();
  }
  if (!written || !FinishXlsxWriter(&writer)) {
    // Taken before the writer is discarded.
    output->error = writer.error;
    DiscardXlsxOutput(output);
    return false;
  }
  const bool copied = CopyFileTo(output->folder->workbook, write, &output->error);
  // Only after the copy, as this deletes the workbook being read.
  output->folder.reset();
  return copied;
}

std::string XlsxDrawingPathsCutText(const XlsxOutput& output) {
  if (output.drawingPathsCut == 0) return "";
  return "the sheet Drawings: " + Counted(output.drawingPathsCut, "path", "paths") +
         " longer than a cell holds (" + GroupedCount(kXlsxCellCharacters) +
         " characters), cut to it";
}

void DiscardXlsxOutput(XlsxOutput* output) {
  // The writer goes first because it was opened on paths inside the folder that the reset removes.
  DiscardXlsxWriter(&output->writer);
  output->folder.reset();
}
