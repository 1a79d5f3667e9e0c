// Writes a workbook whose sheets hold three rows each (the header and two), so that a table
// goes on to further sheets as one of more than 1,048,575 lines does:
//   write_small_sheets FILE FOLDER
// The table "Lines" gets seven rows (a text and a number each, the number 0.5 more each row),
// the table "Drawings" one. FOLDER takes the temporary files.
#include <cstdio>
#include <string>
#include <vector>

#include "xlsx/xlsx_workbook.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_small_sheets FILE FOLDER\n");
    return 2;
  }
  XlsxWriter writer;
  writer.sheetRows = 3;
  std::vector<XlsxCut> cuts;
  bool written = OpenXlsxWriter(&writer, argv[1], argv[2], 1700000000) &&
                 AddXlsxTable(&writer, "Lines", {{"name", false, 0}, {"value", true, 1}});
  for (int row = 0; written && row < 7; ++row) {
    const std::string name = "r" + std::to_string(row);
    const XlsxCell cells[] = {{XlsxCellType::kText, name, 0},
                              {XlsxCellType::kNumber, "", 0.5 * row}};
    written = AddXlsxRow(&writer, cells, 2, &cuts);
  }
  const XlsxCell drawing[] = {{XlsxCellType::kText, "a.dwg", 0}};
  written = written && AddXlsxTable(&writer, "Drawings", {{"drawing", false, 0}}) &&
            AddXlsxRow(&writer, drawing, 1, &cuts) && FinishXlsxWriter(&writer);
  if (!written) {
    std::fprintf(stderr, "write_small_sheets: %s\n", writer.error.c_str());
    return 1;
  }
  return 0;
}
