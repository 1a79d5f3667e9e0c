// Fuzz target: arbitrary bytes as a template file; the fields and columns it yields then write
// one SDF and one CDF line into a scratch extract file, which must hold exactly those two lines.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "dos/file_stream.h"
#include "extract/attribute_values.h"
#include "extract/drawing_context.h"
#include "extract/record_writer.h"
#include "fuzz_harness.h"
#include "fuzz_targets.h"
#include "template/line_plan.h"
#include "template/template.h"

namespace {

// Values the attribute columns get in turn: numbers in every form the conversion meets, texts
// of every length.
const char* const kValues[] = {
    "12.5",
    "-0.000001",
    "1e308",
    "9e999",
    "-1E-999",
    ".5e",
    "  +7",
    "0x1F",
    "nan",
    "inf",
    "PART-7",
    "",
    "A value as long as a field can be written, and longer than most columns"};

void FillInsertion(DrawingContext* context) {
  InsertSnapshot& insert = context->insertSnapshot;
  insert.blockIndex = 0;
  insert.insertPoint = Point3{1.5, -2.25, 1e300};
  insert.rotation = -0.0;
  insert.scale = Point3{1.0, 1e-300, -4.0};
  insert.extrusion = Point3{0.0, 0.0, 1.0};
  std::strcpy(insert.handleText, "12AB");
  context->extractDrawingName = "FUZZ";
}

}  // namespace

int FuzzTemplate(const uint8_t* data, size_t size) {
  WriteScratchFile("FUZZ.TXT", data, size);
  static const std::string templatePath = ScratchPath("FUZZ.TXT");
  auto drawing = std::make_unique<DrawingContext>();
  DrawingContext* context = drawing.get();
  LineTemplate read;
  CoreStatus failure;
  const int code = ReadTemplate(templatePath.c_str(), &read, &failure);
  if (code != 0) FuzzFailure("a template that exists was not read: code " + std::to_string(code));
  context->lineTemplate = &read;
  FillInsertion(context);
  ClearAttributeValues(context);
  size_t next = 0;
  for (const AttributeField& column : read.columns) {
    MatchAttribute(context, column.tag.c_str(), kValues[next++ % std::size(kValues)]);
  }
  TextOutputStream extractFile;
  OpenScratchExtract(&extractFile);
  context->outputFormat = kOutputSdf;
  WriteExtractRecord(context, read.plan);
  context->outputFormat = kOutputCdf;
  WriteExtractRecord(context, read.plan);
  WriteText(&extractFile, context->extractBytes.data(), context->extractBytes.size());
  if (!CloseTextOutput(&extractFile)) FuzzFailure("a write to the extract file was lost");
  const std::string extract = ReadScratchFile("EXTRACT.TXT");
  CheckWholeLines(extract);
  size_t lines = 0;
  for (char c : extract) lines += c == '\n';
  // A delimiter or quote taken from the template can be any character but white space: the
  // line feed is white space, so each record stays one line.
  if (lines != 2) FuzzFailure("two records wrote " + std::to_string(lines) + " lines");
  return 0;
}

#ifdef TAGSIFT_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzTemplate(data, size);
}
#endif
