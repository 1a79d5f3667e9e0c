// Fuzz target: arbitrary bytes as a drawing file, through the whole drawing pass (header, tables,
// the entity walk that decodes only insertions and their attributes and passes every other
// record by its length, the extended data, the record writer) into a scratch extract file. An
// odd input size writes CDF, an even one SDF. A second walk over the entities decodes every
// record with every decoder: it checks that no record is delivered twice, however the jumps
// lead, and that it meets the records the pass met and ends where the pass ended. A third pass
// takes the tags of the insertions (the tag inventory) and writes its forms and the starter
// template: it ends as the extract pass ended and counts every insertion that gave a line. A
// fourth, with helper threads reading the insertions, gives what the extract pass gave.
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "dos/file_stream.h"
#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "extract/drawing_context.h"
#include "extract/drawing_pass.h"
#include "extract/inventory_text.h"
#include "extract/starter_template.h"
#include "fuzz_harness.h"
#include "fuzz_targets.h"
#include "template/template.h"

namespace {

// Every block field and attribute columns for the tags the seed drawings use, text and numeric.
constexpr char kDrawingTemplate[] =
    "BL:DWGNAME C008000\r\nBL:LEVEL N002000\r\nBL:NAME C032000\r\nBL:X N012004\r\n"
    "BL:Y N012004\r\nBL:Z N012004\r\nBL:NUMBER N004000\r\nBL:HANDLE C016000\r\n"
    "BL:LAYER C032000\r\nBL:ORIENT N008003\r\nBL:XSCALE N008003\r\nBL:YSCALE N008003\r\n"
    "BL:ZSCALE N008003\r\nBL:XEXTRUDE N008003\r\nBL:YEXTRUDE N008003\r\nBL:ZEXTRUDE N008003\r\n"
    "TAG C020000\r\nVALUE N012004\r\nATTR1 C010000\r\nATTR2 C010000\r\nC:DELIM |\r\n"
    "C:QUOTE \"\r\n";

/// Walks the entities of the drawing at `path` once more, decoding each, and leaves the walk in
/// `walked`: false when a record is delivered twice.
bool EveryRecordDeliveredOnce(const std::string& path, EntityWalk* walked) {
  auto owned = std::make_unique<DrawingReader>();
  DrawingReader* reader = owned.get();
  if (!OpenDrawing(reader, path.c_str(), kDrawingStreamBufferSize, kDrawingStreamBufferSize,
                   kDrawingStreamBufferSize))
    return true;
  bool once = true;
  if (ReadDrawingHeader(reader) == HeaderResult::kRead) {
    SeekEntities(reader);
    std::set<std::pair<bool, int64_t>> delivered;
    while (once && NextEntity(reader) == 1) {
      const EntityRecord& entity = reader->entityRecord;
      once = delivered.emplace(entity.inExtras, entity.recordPosition).second;
      ReadEntityBody(reader);
    }
  }
  CloseDrawing(reader);
  *walked = std::move(reader->entityWalk);
  return once;
}

/// The tag inventory's pass over the drawing at `path`: false when it ends otherwise than the
/// extract pass (`outcome`) or counts fewer insertions than the extract wrote lines.
bool TagsAgreeWithTheExtract(const std::string& path, DrawingOutcome outcome, uint64_t lines) {
  auto owned = std::make_unique<DrawingContext>();
  DrawingContext* context = owned.get();
  context->drawingPath = path;
  context->collectTags = true;
  if (ExtractDrawing(context) != outcome || !context->extractBytes.empty()) return false;
  TagInventory run;
  MergeDrawingTags(&run, context->drawingTags, "FUZZ");
  size_t written = InventoryTable(run, Codepage::kCp850).size() +
                   InventoryCsv(run, Codepage::kUtf8).size() +
                   InventoryJsonl(run, Codepage::kCp437).size();
  written += MakeStarterTemplate(run).text.size();
  return written > 0 && static_cast<uint64_t>(run.insertions) >= lines;
}

/// The extract pass over the drawing at `path` with helpers reading its insertions, two at a
/// time however small the drawing: false when it gives other lines, another outcome or other
/// damage than the pass alone (`alone`, which ended with `outcome`).
bool HelpersAgreeWithThePass(const std::string& path, const DrawingContext& alone,
                             DrawingOutcome outcome) {
  auto owned = std::make_unique<DrawingContext>();
  DrawingContext* context = owned.get();
  context->drawingPath = path;
  context->lineTemplate = alone.lineTemplate;
  context->outputFormat = alone.outputFormat;
  context->extractDrawingName = alone.extractDrawingName;
  context->lineJobs = 2;
  // Helpers to the end, or (an input of odd size) the pass alone once a batch gave no line.
  context->lineHelping = LineHelping{0, 2, alone.outputFormat == kOutputCdf ? 1 : SIZE_MAX};
  if (ExtractDrawing(context) != outcome) return false;
  const EntityDamage& theirs = context->entityDamage;
  const EntityDamage& ours = alone.entityDamage;
  return context->extractBytes == alone.extractBytes &&
         context->linesWritten == alone.linesWritten &&
         theirs.damagedRecords == ours.damagedRecords &&
         theirs.firstDamagedRecord == ours.firstDamagedRecord && theirs.walkEnd == ours.walkEnd &&
         theirs.walkEndPosition == ours.walkEndPosition &&
         context->damagedPart == alone.damagedPart;
}

}  // namespace

int FuzzDrawing(const uint8_t* data, size_t size) {
  static bool templateWritten = false;
  if (!templateWritten) {
    WriteScratchFile("DRAWING.TXT", reinterpret_cast<const uint8_t*>(kDrawingTemplate),
                     sizeof kDrawingTemplate - 1);
    templateWritten = true;
  }
  WriteScratchFile("FUZZ.DWG", data, size);
  static const std::string templatePath = ScratchPath("DRAWING.TXT");
  static const std::string drawingPath = ScratchPath("FUZZ.DWG");
  LineTemplate read;
  CoreStatus failure;
  if (ReadTemplate(templatePath.c_str(), &read, &failure) != 0) {
    FuzzFailure("the drawing template cannot be read");
    return 0;
  }
  auto drawing = std::make_unique<DrawingContext>();
  DrawingContext* context = drawing.get();
  context->drawingPath = drawingPath;
  context->lineTemplate = &read;
  context->outputFormat = size % 2 == 1 ? kOutputCdf : kOutputSdf;
  SetExtractDrawingName(context, drawingPath.c_str());
  TextOutputStream extractFile;
  OpenScratchExtract(&extractFile);
  // A drawing file that can be opened is read to an outcome, however damaged it is.
  const DrawingOutcome outcome = ExtractDrawing(context);
  if (outcome == DrawingOutcome::kCannotOpen) FuzzFailure("the drawing file cannot be opened");
  WriteText(&extractFile, context->extractBytes.data(), context->extractBytes.size());

  // The work is bounded by the file: every record met counts at least four of its bytes
  // against twice the file size, and a table holds no more records of 33 bytes or more than
  // the file does (the two tables may share their bytes).
  const EntityWalk& walk = context->drawingReader.entityWalk;
  const int64_t records = int64_t{walk.entityCount} + walk.jumpCount;
  if (records > static_cast<int64_t>(size / 2) + 1)
    FuzzFailure("the entity walk met more records than the file can hold");
  if (context->blockNames.entries.size() > size / 33 ||
      context->layerNames.entries.size() > size / 33)
    FuzzFailure("more names than the file can hold");
  EntityWalk decoding;
  if (!EveryRecordDeliveredOnce(drawingPath, &decoding))
    FuzzFailure("the entity walk met a record twice");
  // The pass's walk, when it ran to its end, met what the decoding walk met.
  if (walk.end != WalkEnd::kWalking &&
      (walk.end != decoding.end || walk.endPosition != decoding.endPosition ||
       walk.entityCount != decoding.entityCount || walk.jumpCount != decoding.jumpCount))
    FuzzFailure("the pass's walk and the decoding walk differ");
  if (!TagsAgreeWithTheExtract(drawingPath, outcome, context->linesWritten))
    FuzzFailure("the tag inventory's pass and the extract pass differ");
  if (!HelpersAgreeWithThePass(drawingPath, *context, outcome))
    FuzzFailure("the extract pass with helpers and the pass alone differ");
  CloseScratchExtract(&extractFile);
  return 0;
}

#ifdef TAGSIFT_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzDrawing(data, size);
}
#endif
