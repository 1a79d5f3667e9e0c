// The drawing engine on its own: results handed back in submission order whatever the workers,
// and a drawing whose lines pass the bound handing them over in pieces no larger than the bound
// and a line, also while it waits behind an earlier drawing.
#include "extract/drawing_engine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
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

}  // namespace
