// The drawing engine on its own: results handed back in submission order whatever the workers,
// and a drawing whose lines pass the bound handing them over in pieces no larger than the bound
// and a line, also while it waits behind an earlier drawing.
#include "extract/drawing_engine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "extract/drawing_pass.h"
#include "extract/extract_file_fixture.h"

namespace {

/// A drawing of `count` insertions, the attribute TAG of each holding `value` and its number.
void WriteInsertions(const std::string& path, const std::string& value, int count) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  DrawingFileWriter writer;
  ASSERT_TRUE(BeginDrawingFile(&writer, path, drawing));
  for (int i = 0; i < count; ++i) {
    AppendDrawingEntity(&writer, MakeInsert(drawing.version, 0, i, 0, true));
    AppendDrawingEntity(&writer,
                        MakeAttrib(drawing.version, "TAG", value + " " + std::to_string(i)));
    AppendDrawingEntity(&writer, MakeSeqend());
  }
  ASSERT_TRUE(FinishDrawingFile(&writer));
}

using DrawingEngineTest = ExtractFileTest;

/// A run over the engine as the classic and the modern line drive it, keeping what it took back,
/// item by item: "message:TEXT", "piece:PATH:BYTES" or "drawing:PATH:BYTES".
struct RecordingRun {
  const LineTemplate* lineTemplate = nullptr;
  DrawingEngine engine;
  std::vector<std::string> taken;
  size_t largestPiece = 0;

  void TakePiece(DrawingContext* drawing) {
    largestPiece = std::max(largestPiece, drawing->extractBytes.size());
    Take("piece:", drawing);
  }
  void Take(const char* kind, DrawingContext* drawing) {
    taken.push_back(kind + drawing->drawingPath + ":" +
                    std::to_string(drawing->extractBytes.size()));
    drawing->extractBytes.clear();
  }
  bool TakeNext(bool wait) {
    CommittedItem item;
    if (!NextCommitted(&engine, &item, wait)) return false;
    if (item.kind == CommittedKind::kMessage) taken.push_back("message:" + *item.message);
    if (item.kind == CommittedKind::kPiece) TakePiece(item.drawing);
    if (item.kind == CommittedKind::kDrawing) Take("drawing:", item.drawing);
    DoneWithCommitted(&engine);
    return true;
  }
  void AfterSubmission() {
    while (EngineFull(&engine)) TakeNext(true);
    while (TakeNext(false)) {
    }
  }
  void SubmitPath(const std::string& path) {
    std::unique_ptr<DrawingContext> drawing = TakeDrawingContext(&engine);
    drawing->drawingPath = path;
    drawing->lineTemplate = lineTemplate;
    drawing->openAsHostPath = true;
    drawing->handOverExtractBytes = [this](DrawingContext* full) {
      TakePiece(full);  // read inline: the piece is the run's at once
      return true;
    };
    SubmitDrawing(&engine, std::move(drawing));
    AfterSubmission();
  }
};

TEST_F(DrawingEngineTest, ResultsComeBackInSubmissionOrderAndBigDrawingsInBoundedPieces) {
  UseTemplate("BL:NAME C008000\nTAG C030000\n");
  // Two drawings of about 2.3 MiB of lines each, small ones around and between them.
  WriteInsertions("BIG1.DWG", "FIRST", 60000);
  WriteInsertions("BIG2.DWG", "SECOND", 60000);
  WriteInsertions("SMALL.DWG", "SMALL", 3);
  const char* order[] = {"SMALL.DWG", "BIG1.DWG", "SMALL.DWG", "BIG2.DWG", "SMALL.DWG"};
  std::vector<std::string> oneJob;
  for (int jobs : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    RecordingRun run;
    run.lineTemplate = &this->run->lineTemplate;
    ASSERT_TRUE(StartDrawingEngine(&run.engine, jobs));
    for (size_t i = 0; i < std::size(order); ++i) {
      SubmitMessage(&run.engine, "before " + std::to_string(i));
      run.AfterSubmission();
      run.SubmitPath(order[i]);
    }
    while (run.TakeNext(true)) {
    }
    StopDrawingEngine(&run.engine);
    // A drawing past the bound hands its lines over in pieces of the bound and a line at most,
    // the second big one too, though it is read while the first is not yet taken.
    EXPECT_GE(run.largestPiece, kExtractBytesBound);
    EXPECT_LT(run.largestPiece, kExtractBytesBound + 100);
    if (jobs == 1) {
      oneJob = run.taken;
      EXPECT_EQ(oneJob.size(), 5u + 5u + 2u * 2u);  // messages, drawings, two pieces of each big
    } else {
      EXPECT_EQ(run.taken, oneJob);
    }
  }
}

/// What a pass left in a context for the run to take: its lines and everything said of them.
std::string PassResults(const DrawingContext& drawing, DrawingOutcome outcome) {
  std::string text = drawing.drawingPath + " outcome " + std::to_string(static_cast<int>(outcome)) +
                     " lines " + std::to_string(drawing.linesWritten) + " damaged " +
                     std::to_string(static_cast<int>(drawing.damagedPart)) + " walk " +
                     std::to_string(static_cast<int>(drawing.entityDamage.walkEnd)) + " at " +
                     std::to_string(drawing.entityDamage.walkEndPosition) + " records " +
                     std::to_string(drawing.entityDamage.damagedRecords) + " size " +
                     std::to_string(drawing.fileSize) + " leading " + drawing.leadingBytes +
                     " matched";
  for (bool matched : drawing.columnMatched) text += matched ? " 1" : " 0";
  for (const NumberReport& report : drawing.numberReports) {
    text += " number " + std::to_string(report.column) + " " + report.value + " " + report.written;
  }
  if (outcome == DrawingOutcome::kRead || outcome == DrawingOutcome::kDamaged) {
    text += " codepage " + std::to_string(drawing.drawingReader.header.codePage);
  }
  return text + "\n" + drawing.extractBytes;
}

// A context the engine gives again after a drawing reads the next one as a new context does:
// nothing of the drawing before (names, handles, code page, damage, matched columns, reports of
// values that are no numbers, the drawing name) is left in it, whatever the workers.
TEST_F(DrawingEngineTest, ContextsGivenAgainReadEachDrawingAsNewOnesDo) {
  UseTemplate(
      "BL:NAME C008000\nBL:DWGNAME C008000\nBL:HANDLE C008000\nBL:LAYER C008000\n"
      "TAG1 C010000\nNUM N008002\n");
  Drawing handles;  // AC1009, handles, a code page, a value that is no number
  handles.handlesEnabled = 1;
  handles.codePage = 30;
  AddBlockRecord(&handles, "PUMP");
  AddBlockRecord(&handles, "VALVE");
  AddLayerRecord(&handles, "0");
  AddLayerRecord(&handles, "PIPES");
  AddInsert(&handles, 1, 1.0, 0.0, true).handle = Bytes{2, 0x1A, 0x2B};
  handles.entities.back().layerIndex = 1;
  AddAttrib(&handles, "TAG1", "ONE");
  AddAttrib(&handles, "NUM", "abc");
  AddSeqend(&handles);
  ASSERT_TRUE(WriteDrawingFile("HANDLES.DWG", handles));
  Drawing old;  // AC1002: no handles, one block, numbers
  old.version = 0;
  AddBlockRecord(&old, "TANK");
  AddLayerRecord(&old, "WATER");
  AddInsert(&old, 0, 2.0, 0.0, true);
  AddAttrib(&old, "NUM", "12.5");
  AddSeqend(&old);
  ASSERT_TRUE(WriteDrawingFile("OLD.DWG", old));
  Drawing broken = handles;  // the entities damaged behind the first insertion
  AddLine(&broken, {0, 0, 0}, {1, 1, 0}).recordLength = 3;
  AddInsert(&broken, 0, 3.0, 0.0, true);
  AddAttrib(&broken, "TAG1", "LOST");
  AddSeqend(&broken);
  ASSERT_TRUE(WriteDrawingFile("BROKEN.DWG", broken));
  Drawing cut = handles;
  cut.truncateTo = 300;  // inside the header
  ASSERT_TRUE(WriteDrawingFile("CUT.DWG", cut));
  Drawing other = old;
  other.versionString = "AC1001";
  ASSERT_TRUE(WriteDrawingFile("OTHER.DWG", other));
  Drawing unmatched = old;  // its attributes match no column: no line
  unmatched.entities.clear();
  AddInsert(&unmatched, 0, 4.0, 0.0, true);
  AddAttrib(&unmatched, "ELSE", "X");
  AddSeqend(&unmatched);
  ASSERT_TRUE(WriteDrawingFile("NONE.DWG", unmatched));
  const std::vector<std::string> paths = {"HANDLES.DWG", "OLD.DWG",   "BROKEN.DWG",
                                          "CUT.DWG",     "OTHER.DWG", "NONE.DWG"};
  std::vector<std::string> alone;
  for (const std::string& path : paths) {
    auto fresh = std::make_unique<DrawingContext>();
    fresh->lineTemplate = &run->lineTemplate;
    fresh->drawingPath = path;
    fresh->openAsHostPath = true;
    fresh->reportNumbers = true;
    SetExtractDrawingName(fresh.get(), path.c_str());
    alone.push_back(PassResults(*fresh, ExtractDrawing(fresh.get())));
  }
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    DrawingEngine engine;
    ASSERT_TRUE(StartDrawingEngine(&engine, jobs));
    std::vector<std::string> taken;
    auto take = [&](bool wait) {
      CommittedItem item;
      if (!NextCommitted(&engine, &item, wait)) return false;
      taken.push_back(PassResults(*item.drawing, item.outcome));
      DoneWithCommitted(&engine);
      return true;
    };
    // Every drawing after every other, more times than the engine holds contexts.
    for (size_t round = 0; round < 8 * paths.size(); ++round) {
      std::unique_ptr<DrawingContext> drawing = TakeDrawingContext(&engine);
      drawing->lineTemplate = &run->lineTemplate;
      drawing->drawingPath = paths[(round + round / paths.size()) % paths.size()];
      drawing->openAsHostPath = true;
      drawing->reportNumbers = true;
      drawing->extractNameFrom = DrawingNameFrom::kDosPath;
      SubmitDrawing(&engine, std::move(drawing));
      while (EngineFull(&engine)) take(true);
    }
    while (take(true)) {
    }
    ASSERT_EQ(taken.size(), 8 * paths.size());
    for (size_t round = 0; round < taken.size(); ++round) {
      EXPECT_EQ(taken[round], alone[(round + round / paths.size()) % paths.size()]) << round;
    }
  }
}

}  // namespace
