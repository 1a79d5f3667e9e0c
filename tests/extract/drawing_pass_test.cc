// The drawing pass on drawings from the drawing writer: which insertions become lines, with
// which names, values and handles, and how unreadable drawings are reported.
#include "extract/drawing_pass.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "extract/extract_file_fixture.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

/// A drawing of `version` with the blocks PUMP and VALVE and the layers 0 and PIPES.
Drawing PlantDrawing(int16_t version = 4) {
  Drawing drawing;
  drawing.version = version;
  AddBlockRecord(&drawing, "PUMP");
  AddBlockRecord(&drawing, "VALVE");
  AddLayerRecord(&drawing, "0");
  AddLayerRecord(&drawing, "PIPES");
  return drawing;
}

/// An INSERT of `block` at (x, 0) followed by `attributes` and the closing SEQEND.
WriterEntity& AddAttributedInsert(Drawing* drawing, int16_t block, double x,
                                  const Attributes& attributes, int16_t layer = 0) {
  AddInsert(drawing, block, x, 0.0, true).layerIndex = layer;
  const size_t insert = drawing->entities.size() - 1;
  for (const auto& [tag, value] : attributes) AddAttrib(drawing, tag, value).layerIndex = layer;
  AddSeqend(drawing);
  return drawing->entities[insert];
}

constexpr char kPlantTemplate[] =
    "BL:NAME C006000\n"
    "BL:LAYER C006000\n"
    "BL:X N004001\n"
    "TAG1 C004000\n"
    "TAG2 C004000\n";

class DrawingPassTest : public ExtractFileTest {
 protected:
  void SetUp() override {
    ExtractFileTest::SetUp();
    UseTemplate(kPlantTemplate);
  }
  /// Writes `drawing` into the scratch folder as `name`, runs the pass on it and returns what
  /// the pass wrote to standard output.
  std::string Extract(const Drawing& drawing, const std::string& name = "PLAN.DWG") {
    const std::string& path = name;
    EXPECT_TRUE(WriteDrawingFile(path, drawing));
    testing::internal::CaptureStdout();
    ExtractFound(path);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(DrawingPassTest, OneLinePerAttributedInsertionInEntityOrder) {
  Drawing drawing = PlantDrawing();
  AddLine(&drawing, {0, 0, 0}, {1, 1, 0});
  AddAttributedInsert(&drawing, 1, 2.0, {{"TAG1", "V1"}, {"TAG2", "V2"}}, 1);
  AddInsert(&drawing, 0, 9.0, 0.0, false);  // no attributes
  AddAttributedInsert(&drawing, 0, 3.5, {{"TAG2", "B"}});
  AddLine(&drawing, {0, 0, 0}, {1, 1, 0});
  EXPECT_EQ("", Extract(drawing));
  EXPECT_EQ(
      "VALVE PIPES  2.0V1  V2  \r\n"
      "PUMP  0      3.5    B   \r\n",
      Written());
}

TEST_F(DrawingPassTest, CdfLines) {
  Drawing drawing = PlantDrawing();
  AddAttributedInsert(&drawing, 1, -2.0, {{"TAG2", "V2"}}, 1);
  context->outputFormat = kOutputCdf;
  Extract(drawing);
  EXPECT_EQ("'VALVE','PIPES',-2.0,'','V2'\r\n", Written());
}

// The classic file's lines end in CR LF, and so does every line feed a value holds, in SDF and in
// CDF, whether the pass writes the lines itself or helpers do.
TEST_F(DrawingPassTest, EveryLineFeedBecomesCrLfInTheExtractFile) {
  Drawing drawing = PlantDrawing();
  for (int i = 0; i < 5; ++i) {
    AddAttributedInsert(&drawing, 0, i, {{"TAG1", i == 2 ? "A\nB" : "C"}, {"TAG2", "\n"}});
  }
  ASSERT_TRUE(WriteDrawingFile("LF.DWG", drawing));
  std::string expected;
  for (const int16_t form : {kOutputSdf, kOutputCdf}) {
    SCOPED_TRACE(form == kOutputSdf ? "SDF" : "CDF");
    context->outputFormat = form;
    context->drawingPath = "LF.DWG";
    context->crlfLineEnds = false;
    ASSERT_EQ(DrawingOutcome::kRead, ExtractDrawing(context));
    expected.clear();
    for (const char byte : context->extractBytes)
      expected += byte == '\n' ? "\r\n" : std::string(1, byte);
    // Five line ends, five values of a line feed alone and one within a value.
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\r'), 11);
    context->extractBytes.clear();
    context->crlfLineEnds = true;
    for (const int jobs : {1, 3}) {
      context->lineJobs = jobs;
      context->lineHelping = LineHelping{0, 2, SIZE_MAX};  // helpers however small the drawing
      ASSERT_EQ(DrawingOutcome::kRead, ExtractDrawing(context));
      EXPECT_EQ(expected, context->extractBytes) << jobs << " jobs";
      context->extractBytes.clear();
    }
    context->lineJobs = 1;
  }
  Extract(drawing, "LF.DWG");  // the classic run, in CDF
  EXPECT_EQ(expected, Written());
}

TEST_F(DrawingPassTest, InsertionWhoseAttributesMatchNoColumnWritesNoLine) {
  Drawing drawing = PlantDrawing();
  AddAttributedInsert(&drawing, 0, 1.0, {{"OTHER", "X"}, {"TAG", "Y"}});
  Extract(drawing);
  EXPECT_EQ("", Written());
}

TEST_F(DrawingPassTest, ErasedInsertionsAndAttributesAreLeftOut) {
  Drawing drawing = PlantDrawing();
  AddAttributedInsert(&drawing, 0, 1.0, {{"TAG1", "GONE"}}).erased = true;
  AddAttributedInsert(&drawing, 1, 2.0, {{"TAG1", "GONE"}, {"TAG2", "KEPT"}});
  drawing.entities[drawing.entities.size() - 3].erased = true;  // the TAG1 attribute
  Extract(drawing);
  EXPECT_EQ("VALVE 0      2.0    KEPT\r\n", Written());
}

TEST_F(DrawingPassTest, TagsMatchWithoutCaseAndTheLastOfTwoAttributesWins) {
  UseTemplate(std::string(kPlantTemplate) + "TAG1 C004000\n");  // a second TAG1 column
  Drawing drawing = PlantDrawing();
  AddAttributedInsert(&drawing, 0, 1.0, {{"tag1", "LOW"}, {"Tag2", "MIX"}, {"TAG1", "LAST"}});
  Extract(drawing);
  EXPECT_EQ("PUMP  0      1.0LASTMIX     \r\n", Written());
}

TEST_F(DrawingPassTest, ValuesDoNotCarryOverToTheNextInsertion) {
  Drawing drawing = PlantDrawing();
  AddAttributedInsert(&drawing, 0, 1.0, {{"TAG1", "A"}});
  AddInsert(&drawing, 1, 2.0, 0.0, true);
  AddText(&drawing, 0, 0, 1, "NOT AN ATTRIBUTE");  // holds no tag of its own
  AddAttrib(&drawing, "TAG2", "B");
  AddSeqend(&drawing);
  Extract(drawing);
  EXPECT_EQ(
      "PUMP  0      1.0A       \r\n"
      "VALVE 0      2.0    B   \r\n",
      Written());
}

TEST_F(DrawingPassTest, SkippedBlockAndLayerRecordsKeepTheTablePositions) {
  Drawing drawing;
  AddBlockRecord(&drawing, "*D1");         // anonymous: skipped
  AddBlockRecord(&drawing, "XREF", 0x80);  // bit 7 without bit 0: skipped
  AddBlockRecord(&drawing, "BOTH", 0x81);  // kept
  AddBlockRecord(&drawing, "PUMP");
  AddLayerRecord(&drawing, "OLD", 0x80);  // skipped
  AddLayerRecord(&drawing, "PIPES");
  for (int16_t block = 0; block < 4; ++block) {
    AddAttributedInsert(&drawing, block, block, {{"TAG1", "T"}}, 1);
  }
  AddAttributedInsert(&drawing, 3, 4.0, {{"TAG1", "T"}}, 0);
  Extract(drawing);
  EXPECT_EQ(
      "      PIPES  0.0T       \r\n"
      "      PIPES  1.0T       \r\n"
      "BOTH  PIPES  2.0T       \r\n"
      "PUMP  PIPES  3.0T       \r\n"
      "PUMP         4.0T       \r\n",
      Written());
}

TEST_F(DrawingPassTest, DrawingWithoutBlockNamesWritesNothing) {
  for (bool emptyTable : {true, false}) {
    Drawing drawing;
    if (!emptyTable) AddBlockRecord(&drawing, "*U2");
    AddLayerRecord(&drawing, "0");
    AddAttributedInsert(&drawing, 0, 1.0, {{"TAG1", "T"}});
    EXPECT_EQ("", Extract(drawing));
  }
  EXPECT_EQ("", Written());
}

TEST_F(DrawingPassTest, HandlesAsHexadecimalText) {
  UseTemplate("BL:HANDLE C017000\nTAG1 C004000\n");
  struct {
    int16_t version;
    int16_t handlesEnabled;
    std::optional<Bytes> handle;
    const char* text;
  } cases[] = {
      {4, 1, Bytes{0x01, 0x2A}, "012A"},
      {4, 1, Bytes{0x00, 0x00, 0x0F}, "0F"},
      {3, 1, Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, "123456789ABCDEF0"},
      {4, 1, Bytes{0x00, 0x00}, ""},
      {4, 1, std::nullopt, ""},
      {4, 0, Bytes{0x01, 0x2A}, ""},
      {1, 0, std::nullopt, ""},
  };
  std::string expected;
  for (const auto& c : cases) {
    Drawing drawing = PlantDrawing(c.version);
    drawing.handlesEnabled = c.handlesEnabled;
    AddLine(&drawing, {0, 0, 0}, {1, 1, 0}).handle = Bytes{0x01, 0x77};
    AddAttributedInsert(&drawing, 0, 1.0, {{"TAG1", "T"}}).handle = c.handle;
    Extract(drawing);
    expected += std::string(c.text) + std::string(17 - std::strlen(c.text), ' ') + "T   \r\n";
  }
  EXPECT_EQ(expected, Written());
}

TEST_F(DrawingPassTest, SnapshotTakesTheInsertionsOwnFields) {
  UseTemplate(
      "BL:DWGNAME C008000\nBL:Z N004001\nBL:ORIENT N007004\nBL:XSCALE N004001\n"
      "BL:YSCALE N004001\nBL:ZSCALE N004001\nBL:XEXTRUDE N004001\nBL:YEXTRUDE N004001\n"
      "BL:ZEXTRUDE N004001\nTAG1 C001000\n");
  Drawing drawing = PlantDrawing(4);
  InsertOptions options;
  options.scaleX = 2.0;
  options.scaleY = 3.0;
  options.rotation = 0.5235987755982988;
  options.scaleZ = 4.0;
  options.extrusion = Point3d{0.0, -1.0, 0.5};
  AddInsert(&drawing, 0, 1.0, 2.0, true, options).elevation = 7.0;
  AddAttrib(&drawing, "TAG1", "T", 50.0, 60.0).elevation = 9.0;
  AddSeqend(&drawing);
  Extract(drawing, "FLOOR1.DWG");
  EXPECT_EQ("FLOOR1   7.0 0.5236 2.0 3.0 4.0 0.0-1.0 0.5T\r\n", Written());
}

TEST_F(DrawingPassTest, EntityStreamEndingInsideTheSequenceStillWritesTheLine) {
  Drawing drawing = PlantDrawing();
  AddAttributedInsert(&drawing, 0, 1.0, {{"TAG1", "A"}});
  AddInsert(&drawing, 1, 2.0, 0.0, true);
  AddAttrib(&drawing, "TAG2", "B");
  EXPECT_EQ("", Extract(drawing));
  EXPECT_EQ(
      "PUMP  0      1.0A       \r\n"
      "VALVE 0      2.0    B   \r\n",
      Written());
}

TEST_F(DrawingPassTest, ExtendedDataIsPassedOver) {
  Drawing drawing = PlantDrawing();
  WriterEntity& insert = AddAttributedInsert(&drawing, 0, 1.0, {{"TAG1", "A"}, {"TAG2", "B"}});
  EedString(&insert, "APP");
  EedPoint(&insert, 10, 1, 2, 3);
  EedInt16(&drawing.entities[drawing.entities.size() - 2], 70);
  Extract(drawing);
  EXPECT_EQ("PUMP  0      1.0A   B   \r\n", Written());
}

TEST_F(DrawingPassTest, SeveralDrawingsInProcessingOrderEachWithItsOwnNames) {
  Drawing first = PlantDrawing(4);
  AddAttributedInsert(&first, 1, 1.0, {{"TAG1", "ONE"}}, 1);
  Drawing second;
  second.version = 1;
  AddBlockRecord(&second, "TANK");
  AddLayerRecord(&second, "WATER");
  AddAttributedInsert(&second, 0, 2.0, {{"TAG1", "TWO"}});
  Extract(first, "A.DWG");
  Extract(second, "B.DWG");
  Extract(first, "A.DWG");
  EXPECT_EQ(
      "VALVE PIPES  1.0ONE     \r\n"
      "TANK  WATER  2.0TWO     \r\n"
      "VALVE PIPES  1.0ONE     \r\n",
      Written());
}

long LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

/// A drawing of `count` insertions of PUMP, the last with the value LAST, the others ONE.
Drawing PumpsDrawing(size_t count) {
  Drawing drawing = PlantDrawing();
  for (size_t i = 0; i < count; ++i) {
    AddAttributedInsert(&drawing, 0, 3.0, {{"TAG1", i + 1 == count ? "LAST" : "ONE"}});
  }
  return drawing;
}

// A found drawing's size is told by its first read when it is short; a longer one is read on,
// whole up to the bound and through the streams beyond it. Drawings just below and just above
// each limit give every line.
TEST_F(DrawingPassTest, DrawingsOfEverySizeAroundTheFirstReadGiveEveryLine) {
  const size_t base = BuildDrawing(PumpsDrawing(1)).size();
  const size_t each = BuildDrawing(PumpsDrawing(2)).size() - base;
  for (int64_t limit : {int64_t{kWholeDrawingKept}, kWholeDrawingBound}) {
    const size_t below = 1 + (static_cast<size_t>(limit) - base) / each;
    for (size_t count : {below, below + 1}) {
      const Drawing drawing = PumpsDrawing(count);
      const size_t size = BuildDrawing(drawing).size();
      ASSERT_EQ(size <= static_cast<size_t>(limit), count == below) << size;
      Extract(drawing, "PUMPS.DWG");
      const std::string lines = Written();
      EXPECT_EQ(LineCount(lines), static_cast<long>(count)) << size;
      EXPECT_TRUE(lines.ends_with("PUMP  0      3.0LAST    \r\n")) << size;
      CloseTextOutput(&run->extractFile);
      ASSERT_TRUE(CreateTextOutput(&run->extractFile, extractPath.c_str()));
    }
  }
}

// A drawing larger than is read whole goes through the streams' buffers, and its long
// sequences run across a buffer's end: the values taken before the end are kept when the rest
// is read, and each line has its own insertion's values.
TEST_F(DrawingPassTest, SequencesAcrossTheStreamBuffersKeepTheirValues) {
  Drawing drawing = PlantDrawing();
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    char tag1[8], tag2[8], x[16];
    std::snprintf(tag1, sizeof tag1, "%04X", i);
    std::snprintf(tag2, sizeof tag2, "%04X", i ^ 0x5A5A);
    std::snprintf(x, sizeof x, "%4.1f", static_cast<double>(i));
    // Between the two columns' attributes, others that no column takes.
    Attributes attributes = {{"TAG1", tag1}};
    for (int note = 0; note < 8; ++note) attributes.emplace_back("NOTE", std::string(40, 'n'));
    attributes.emplace_back("TAG2", tag2);
    AddAttributedInsert(&drawing, static_cast<int16_t>(i % 2), i, attributes);
    expected += std::string(i % 2 == 0 ? "PUMP  " : "VALVE ") + "0     " + x + tag1 + tag2 + "\r\n";
  }
  ASSERT_GT(BuildDrawing(drawing).size(), static_cast<size_t>(4 * kWholeDrawingBound));
  Extract(drawing, "LARGE.DWG");
  EXPECT_EQ(expected, Written());
}

// What the search found a regular file and is something else when it is read is not read.
TEST_F(DrawingPassTest, AFoundDrawingThatIsNoLongerAFileCannotBeOpened) {
  ASSERT_TRUE(MakePosixFifo("PIPE.DWG"));
  EXPECT_EXIT(
      {
        DetachFromConsole();
        ExtractFound("PIPE.DWG");
      },
      ::testing::ExitedWithCode(3), "Can't open input file!");
}

TEST_F(DrawingPassTest, UnsupportedVersionIsReportedAndSkipped) {
  Drawing drawing = PlantDrawing();
  AddAttributedInsert(&drawing, 0, 1.0, {{"TAG1", "A"}});
  const std::string path = "OLD.DWG";
  for (const char* version : {"AC1001", "ac1009", "AC2.10"}) {
    drawing.versionString = version;
    EXPECT_EQ("\n" + path + " -- Invalid AutoCAD version\n", Extract(drawing, "OLD.DWG"));
  }
  WriteFileContent(path, "AC10");
  testing::internal::CaptureStdout();
  ExtractFound(path);
  EXPECT_EQ("\n" + path + " -- Invalid AutoCAD version\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ("", Written());
}

TEST_F(DrawingPassTest, DamagedHeaderOrTableIsReportedAndSkipped) {
  Drawing drawing = PlantDrawing();
  AddAttributedInsert(&drawing, 0, 1.0, {{"TAG1", "A"}});
  const std::string path = "BAD.DWG";
  const std::string message = "\n" + path + " -- Damaged drawing file\n";
  Drawing cut = drawing;
  cut.truncateTo = 300;  // inside the header
  EXPECT_EQ(message, Extract(cut, "BAD.DWG"));
  Drawing farTable = drawing;
  farTable.blocks.tableAddress = 1 << 30;
  EXPECT_EQ(message, Extract(farTable, "BAD.DWG"));
  Drawing hugeCount = drawing;
  hugeCount.layers.recordCount = 0x7FFFFFFF;
  EXPECT_EQ(message, Extract(hugeCount, "BAD.DWG"));
  EXPECT_EQ("", Written());
}

TEST_F(DrawingPassTest, BrokenEntityStreamKeepsTheLinesBeforeTheDamage) {
  Drawing drawing = PlantDrawing();
  AddAttributedInsert(&drawing, 0, 1.0, {{"TAG1", "A"}});
  AddLine(&drawing, {0, 0, 0}, {1, 1, 0}).recordLength = 3;  // shorter than its own header
  AddAttributedInsert(&drawing, 1, 2.0, {{"TAG1", "B"}});
  const std::string path = "BAD.DWG";
  EXPECT_EQ("\n" + path + " -- Damaged drawing file\n", Extract(drawing, "BAD.DWG"));
  EXPECT_EQ("PUMP  0      1.0A       \r\n", Written());
}

// However many jumps the walk has followed, a loop back into records it has met ends it as
// damaged, and the insertion inside the loop is written once.
TEST_F(DrawingPassTest, AnInsertionInsideAJumpLoopIsWrittenOnceBehindAnyChain) {
  UseTemplate("BL:NAME C006000\nTAG C008000\n");
  const std::string path = "LOOP.DWG";
  for (size_t length : {1, 15, 16, 17, 100}) {
    for (ChainLoop loop : {ChainLoop::kJumpBack, ChainLoop::kWalkOnIntoTheChain,
                           ChainLoop::kWalkOnIntoTheInsertion}) {
      SCOPED_TRACE(testing::Message() << length << " jumps, loop " << static_cast<int>(loop));
      const std::string before = Written();
      EXPECT_EQ("\n" + path + " -- Damaged drawing file\n",
                Extract(JumpChainDrawing(length, loop, "TAG", "LOOPED"), "LOOP.DWG"));
      EXPECT_EQ("PART  LOOPED  \r\n", Written().substr(before.size()));
    }
  }
}

/// The number of lines in `text`.
TEST_F(DrawingPassTest, CutOrDamagedDrawingsNeverWriteMoreThanTheyHold) {
  Drawing drawing = PlantDrawing(4);
  drawing.handlesEnabled = 1;
  for (int i = 0; i < 3; ++i) {
    AddAttributedInsert(&drawing, 1, i, {{"TAG1", "A"}, {"TAG2", "B"}}).handle = Bytes{1, 2};
  }
  DrawingLayout layout;
  const Bytes whole = BuildDrawing(drawing, &layout);
  const std::string path = "CUT.DWG";
  auto linesOf = [&](const Bytes& bytes) {
    WriteFileBytes(path, bytes);
    const long before = LineCount(Written());
    testing::internal::CaptureStdout();
    ExtractFound(path);
    testing::internal::GetCapturedStdout();
    return LineCount(Written()) - before;
  };
  EXPECT_EQ(3, linesOf(whole));
  for (size_t size = whole.size() - 1; size > 0; --size) {
    ASSERT_LE(linesOf(Bytes(whole.begin(), whole.begin() + size)), 3) << size;
  }
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    Bytes damaged = whole;
    for (size_t i = layout.entitiesStart; i < static_cast<size_t>(layout.entitiesEnd); ++i) {
      if (random() % 100 == 0) damaged[i] = static_cast<uint8_t>(random());
    }
    ASSERT_LE(linesOf(damaged), 3) << round;
  }
}

TEST_F(DrawingPassTest, DrawingThatCannotBeOpenedEndsTheRunWith3) {
  const std::string path = "NONE.DWG";
  EXPECT_EXIT(
      {
        DetachFromConsole();  // the key wait of the error exit returns at once
        ExtractFound(path);
      },
      ::testing::ExitedWithCode(3), "Can't open input file!");
}

}  // namespace
