// Writes a workbook whose sheets hold three rows each (the header and two), so that a table
// goes on to further sheets as one of more than 1,048,575 lines does:
//   write_small_sheets FILE
// The table "Lines" gets seven rows (a text and a number each, the number 0.5 more each row),
// the drawings sheet one. Prints each text that says a table went on to another sheet, one a
// line.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "xlsx/xlsx_output.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_small_sheets FILE\n");
    return 2;
  }
  XlsxOutput output;
  bool written =
      OpenXlsxOutput(&output, "Lines", {{"name", false, 0}, {"value", true, 1}}, "lines", "lines");
  output.writer.sheetRows = 3;
  std::string sheetText;
  for (int row = 0; written && row < 7; ++row) {
    const std::string name = "r" + std::to_string(row);
    const XlsxCell cells[] = {{XlsxCellType::kText, name, 0},
                              {XlsxCellType::kNumber, "", 0.5 * row}};
    written = AddXlsxOutputRow(&output, cells, 2, &sheetText);
    if (!sheetText.empty()) std::printf("%s\n", sheetText.c_str());
  }
  output.drawings.push_back({"a.dwg", "read", "", 7});
  std::ofstream file(argv[1], std::ios::binary);
  written = written && FinishXlsxOutput(&output, [&file](std::string_view bytes) {
              file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
              return static_cast<bool>(file);
            });
  if (!written) {
    std::fprintf(stderr, "write_small_sheets: %s\n", output.error.c_str());
    return 1;
  }
  return 0;
}
