// The work and memory of a drawing are bounded by the drawing itself: tables that claim a billion
// records and jump cycles end at once, extended data items are bounded by their record, and the
// heap the pass uses does not grow with the number of entities. This binary counts the heap
// through its own operator new and delete, so it holds these tests only.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "base/version.h"
#include "dos/file_stream.h"
#include "drawing_writer/drawing_writer.h"
#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "extract/drawing_pass.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "template/template.h"

namespace {

// The bytes held through operator new (every standard container and string), now and at most
// since the last reset.
size_t heapNow = 0;
size_t heapPeak = 0;

/// Takes `size` bytes from malloc and counts them.
void* CountedAllocation(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) {
    heapNow += malloc_usable_size(block);
    if (heapNow > heapPeak) heapPeak = heapNow;
  }
  return block;
}

// The blocks of these operator new come from malloc, so free is their match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void CountedRelease(void* block) {
  if (block == nullptr) return;
  heapNow -= malloc_usable_size(block);
  std::free(block);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

void* operator new(size_t size) {
  void* block = CountedAllocation(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocation(size);
}
void operator delete(void* block) noexcept { CountedRelease(block); }
void operator delete[](void* block) noexcept { CountedRelease(block); }
void operator delete(void* block, size_t) noexcept { CountedRelease(block); }
void operator delete[](void* block, size_t) noexcept { CountedRelease(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { CountedRelease(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { CountedRelease(block); }

namespace {

Drawing OneBlockDrawing() {
  Drawing drawing;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  return drawing;
}

void AddTaggedInsert(Drawing* drawing, const std::string& value) {
  AddInsert(drawing, 0, 1.0, 2.0, true);
  AddAttrib(drawing, "TAG", value);
  AddSeqend(drawing);
}

TEST(WorkLimitsTest, BillionRecordTablesAndJumpCyclesEndAtOnce) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  ASSERT_TRUE(WriteFileContent(JoinPath(scratch.path, "TAGS.TXT"), "TAG C008000\r\n"));
  Drawing blocks = OneBlockDrawing();
  blocks.blocks.recordCount = 1000000000;
  AddTaggedInsert(&blocks, "BLOCKS");
  Drawing layers = OneBlockDrawing();
  layers.layers.recordCount = 1000000000;
  AddTaggedInsert(&layers, "LAYERS");
  Drawing mainCycle = OneBlockDrawing();
  AddTaggedInsert(&mainCycle, "MAIN");
  AddJump(&mainCycle, ToMain(0));  // back to the insertion, for ever
  Drawing extrasCycle = OneBlockDrawing();
  AddTaggedInsert(&extrasCycle, "EXTRAS");
  AddJump(&extrasCycle, ToExtras(0));
  AddJump(&extrasCycle, ToExtras(1), true);
  AddJump(&extrasCycle, ToExtras(0), true);
  // The walk starts at the second insertion and jumps back below it, to the first: walking on
  // from there reaches the second insertion again.
  Drawing fromBelow = OneBlockDrawing();
  AddTaggedInsert(&fromBelow, "BELOW");
  AddTaggedInsert(&fromBelow, "START");
  AddJump(&fromBelow, ToMain(0));
  DrawingLayout layout;
  BuildDrawing(fromBelow, &layout);
  fromBelow.entitiesStart = static_cast<int32_t>(layout.entityPositions[3]);
  // More stretches than the walk keeps apart: each jump leads over a LINE to the next, and the
  // last back to the insertion, after the walk has begun to keep the bytes it met as bits.
  Drawing manyStretches = OneBlockDrawing();
  AddTaggedInsert(&manyStretches, "MANY");
  constexpr size_t kJumps = kMostWalkedStretches + 1000;
  for (size_t jump = 0; jump < kJumps; ++jump) {
    AddJump(&manyStretches, ToMain(3 + 2 * (jump + 1)));
    AddLine(&manyStretches, {0, 0, 0}, {1, 1, 0});
  }
  AddJump(&manyStretches, ToMain(0));  // back to the insertion
  const std::pair<const char*, const Drawing*> drawings[] = {
      {"A.DWG", &blocks},      {"B.DWG", &layers},    {"C.DWG", &mainCycle},
      {"D.DWG", &extrasCycle}, {"E.DWG", &fromBelow}, {"F.DWG", &manyStretches}};
  for (const auto& [name, drawing] : drawings) {
    ASSERT_TRUE(WriteDrawingFile(JoinPath(scratch.path, name), *drawing)) << name;
  }
  // The time limit only detects a hang; the run takes a few milliseconds.
  ProgramResult result = RunTagsiftBinary({"*", "TAGS.TXT", "SDF", "OUT"}, scratch.path, 30);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput,
            "TAGSIFT " TAGSIFT_VERSION
            "\n\n"
            "\nC:A.DWG -- Damaged drawing file\n\nC:B.DWG -- Damaged drawing file\n"
            "\nC:C.DWG -- Damaged drawing file\n\nC:D.DWG -- Damaged drawing file\n"
            "\nC:E.DWG -- Damaged drawing file\n\nC:F.DWG -- Damaged drawing file\n");
  // A table that the file cannot hold yields no name; a cycle gives each insertion once.
  EXPECT_EQ(ReadFileContent(JoinPath(scratch.path, "OUT.TXT")),
            "MAIN    \r\nEXTRAS  \r\nSTART   \r\nBELOW   \r\nMANY    \r\n");
}

TEST(WorkLimitsTest, ExtendedDataItemsAreBoundedByTheirRecord) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const struct {
    const char* what;
    size_t items;                          // one-byte items (a code without a value)
    std::optional<uint16_t> storedLength;  // the length the record claims
    bool allRead;  // false: the items run on into the data part, but not past the record
  } cases[] = {
      {"sixty thousand items", 60000, {}, true},
      {"a length beyond the record", 100, uint16_t{65535}, false},
  };
  auto drawingReader = std::make_unique<DrawingReader>();
  DrawingReader* reader = drawingReader.get();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing drawing = OneBlockDrawing();
    WriterEntity& line = AddLine(&drawing, {0, 0, 0}, {1, 1, 0});
    EedRaw(&line, Bytes(c.items, 6));
    line.extendedDataLength = c.storedLength;
    const std::string path = JoinPath(scratch.path, "EED.DWG");
    ASSERT_TRUE(WriteDrawingFile(path, drawing));
    ASSERT_TRUE(OpenDrawing(reader, path.c_str(), kDrawingStreamBufferSize,
                            kDrawingStreamBufferSize, kDrawingStreamBufferSize));
    ASSERT_EQ(ReadDrawingHeader(reader), HeaderResult::kRead);
    SeekEntities(reader);
    ASSERT_EQ(NextEntity(reader), 1);
    ASSERT_TRUE(reader->entityRecord.hasExtendedData);
    BeginExtendedData(reader);
    size_t items = 0;
    while (NextExtendedItem(reader) != 0 && items <= reader->entityRecord.recordLength) ++items;
    if (c.allRead) {
      EXPECT_EQ(items, c.items);
    }
    EXPECT_LE(items, reader->entityRecord.recordLength);
    ReadEntityBody(reader);
    EXPECT_EQ(NextEntity(reader), 0);  // the walk goes on behind the record, to the section's end
    EXPECT_EQ(reader->entityWalk.end, WalkEnd::kEndOfSection);
    CloseDrawing(reader);
  }
}

/// Writes a drawing of one block and one layer with `count` attributed insertions, streamed.
void WriteManyInsertions(const std::string& path, int count) {
  const Drawing drawing = OneBlockDrawing();
  DrawingFileWriter writer;
  ASSERT_TRUE(BeginDrawingFile(&writer, path, drawing));
  for (int i = 0; i < count; ++i) {
    AppendDrawingEntity(&writer, MakeInsert(drawing.version, 0, i, i, true));
    AppendDrawingEntity(&writer, MakeAttrib(drawing.version, "TAG", "VALUE " + std::to_string(i)));
    AppendDrawingEntity(&writer, MakeSeqend());
  }
  ASSERT_TRUE(FinishDrawingFile(&writer));
}

TEST(WorkLimitsTest, HeapOfThePassDoesNotGrowWithTheEntities) {
  ScratchWorkingDirectory scratch;  // the files are named relative to it
  ASSERT_FALSE(scratch.path.empty());
  const std::string templatePath = "TAGS.TXT";
  ASSERT_TRUE(
      WriteFileContent(templatePath, "BL:NAME C008000\r\nBL:LAYER C008000\r\nTAG C012000\r\n"));
  LineTemplate lineTemplate;
  CoreStatus failure;
  ASSERT_EQ(ReadTemplate(templatePath.c_str(), &lineTemplate, &failure), 0);
  TextOutputStream extractFile;
  ASSERT_TRUE(CreateTextOutput(&extractFile, "OUT.TXT"));
  size_t growth[2] = {};
  const int counts[2] = {10, 50000};
  for (int i = 0; i < 2; ++i) {
    const std::string path = "MANY" + std::to_string(i) + ".DWG";
    WriteManyInsertions(path, counts[i]);
    const size_t before = heapNow;
    heapPeak = heapNow;
    {
      // As the run passes a drawing: its lines go to the extract file whenever they reach the
      // bound, and at its end.
      auto context = std::make_unique<DrawingContext>();
      context->drawingPath = path;
      context->lineTemplate = &lineTemplate;
      context->handOverExtractBytes = [&extractFile](DrawingContext* full) {
        WriteText(&extractFile, full->extractBytes.data(), full->extractBytes.size());
        full->extractBytes.clear();
        return true;
      };
      EXPECT_EQ(ExtractDrawing(context.get()), DrawingOutcome::kRead);
      WriteText(&extractFile, context->extractBytes.data(), context->extractBytes.size());
      const EntityWalk& walk = context->drawingReader.entityWalk;
      EXPECT_EQ(walk.entityCount, 3 * counts[i]);
      EXPECT_EQ(walk.end, WalkEnd::kEndOfSection);
    }
    growth[i] = heapPeak - before;
  }
  EXPECT_TRUE(CloseTextOutput(&extractFile));
  // The names of the tables are all the pass keeps; five thousand times the entities add
  // nothing to it.
  EXPECT_LE(growth[1], growth[0] + 1024) << growth[0] << " " << growth[1];
  size_t lines = 0;
  for (char c : ReadFileContent("OUT.TXT")) lines += c == '\n';
  EXPECT_EQ(lines, 50010u);
}

}  // namespace
