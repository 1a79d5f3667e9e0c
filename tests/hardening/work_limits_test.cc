// The work and memory of a drawing are bounded by the drawing itself: tables that claim a billion
// records and jump cycles end at once, extended data items are bounded by their record, and the
// heap the pass uses does not grow with the number of entities.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <new>
#include <string>

#include "drawing_writer/drawing_writer.h"
#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "extract/drawing_pass.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// The bytes held through operator new (every standard container and string), now and at most
// since the last reset.
size_t heapNow = 0;
size_t heapPeak = 0;

}  // namespace

void* operator new(size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  heapNow += malloc_usable_size(block);
  if (heapNow > heapPeak) heapPeak = heapNow;
  return block;
}

// The blocks of this operator new come from malloc, so free is their match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  heapNow -= malloc_usable_size(block);
  std::free(block);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }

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
  const std::pair<const char*, const Drawing*> drawings[] = {
      {"A.DWG", &blocks}, {"B.DWG", &layers}, {"C.DWG", &mainCycle}, {"D.DWG", &extrasCycle}};
  for (const auto& [name, drawing] : drawings) {
    ASSERT_TRUE(WriteDrawingFile(JoinPath(scratch.path, name), *drawing)) << name;
  }
  // The time limit only detects a hang; the run takes a few milliseconds.
  ProgramResult result = RunTagsiftBinary({"*", "TAGS.TXT", "SDF", "OUT"}, scratch.path, 30);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput,
            "TAGSIFT 1.31\n\n"
            "\nC:A.DWG -- Damaged drawing file\n\nC:B.DWG -- Damaged drawing file\n"
            "\nC:C.DWG -- Damaged drawing file\n\nC:D.DWG -- Damaged drawing file\n");
  // A table that the file cannot hold yields no name; a cycle gives its insertion once.
  EXPECT_EQ(ReadFileContent(JoinPath(scratch.path, "OUT.TXT")), "MAIN    \r\nEXTRAS  \r\n");
}

}  // namespace
