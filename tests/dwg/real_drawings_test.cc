// The real drawings made by CAD programs: every one is read whole, and the two attributed
// drawings hold what the CAD program's own export says.
#include "support/real_drawings.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "dwg/record_cursor.h"
#include "dwg/tables.h"
#include "gtest/gtest.h"
#include "support/scratch_dir.h"

namespace {

/// The paths of the real drawings, through the link REAL in the current directory.
std::vector<std::string> RealDrawings() {
  std::vector<std::string> paths;
  DIR* dir = opendir("REAL");
  // Without the link the list stays empty, which SetUp turns into a skipped test.
  if (dir == nullptr) return paths;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The length test drops a file named just ".DWG". Mixed case such as ".Dwg" is not matched.
    if (name.size() > 4 && (name.ends_with(".DWG") || name.ends_with(".dwg")))
      paths.push_back("REAL/" + name);
  }
  closedir(dir);
  // readdir promises no order; sorting keeps runs and their failure traces comparable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

class RealDrawingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // This has to come before the link is made, as "REAL" is relative to the current directory.
    ASSERT_FALSE(scratch.path.empty());
    if (LinkRealDrawings("REAL")) paths = RealDrawings();
    if (paths.empty()) GTEST_SKIP() << "no real drawings in " << RealDrawingsFolder();
  }
  void TearDown() override { CloseDrawing(reader); }
  ScratchWorkingDirectory scratch;  // the drawings are opened by short relative paths
  std::vector<std::string> paths;
  std::unique_ptr<DrawingReader> drawing = std::make_unique<DrawingReader>();
  DrawingReader* reader = drawing.get();
};

void OpenReal(DrawingReader* reader, const std::string& path) {
  // A failed ASSERT returns from this helper alone; the calling test carries on after it.
  ASSERT_TRUE(OpenDrawing(reader, path.c_str(), kDrawingStreamBufferSize, kDrawingStreamBufferSize,
                          kDrawingStreamBufferSize));
  ASSERT_EQ(HeaderResult::kRead, ReadDrawingHeader(reader));
}

// The next entity with its extended data and body; false at the end of the walk.
bool NextWholeEntity(DrawingReader* reader) {
  // Callers may inspect entityRecord until the next call, which overwrites it.
  if (!NextEntity(reader)) return false;
  if (reader->entityRecord.hasExtendedData) {
    BeginExtendedData(reader);
    while (NextExtendedItem(reader)) {
    }
  }
  ReadEntityBody(reader);
  return true;
}

TEST_F(RealDrawingsTest, EveryDrawingIsReadWhole) {
  int32_t jumps = 0, withExtendedData = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    OpenReal(reader, path);
    const DrawingHeader& header = reader->header;
    ASSERT_TRUE(SeekBlockTable(reader));
    // Records are read one after another from the table's start, so the header's count must match
    // what can be read.
    for (int32_t i = 0; i < header.blockTable.recordCount; ++i)
      ASSERT_TRUE(ReadBlockRecord(reader));
    ASSERT_TRUE(SeekLayerTable(reader));
    for (int32_t i = 0; i < header.layerTable.recordCount; ++i)
      ASSERT_TRUE(ReadLayerRecord(reader));
    SeekEntities(reader);
    while (NextWholeEntity(reader)) {
      withExtendedData += reader->entityRecord.hasExtendedData;
      ASSERT_FALSE(reader->entityRecord.damaged)
          << "entity at " << reader->entityRecord.recordPosition;
      // Every decoder takes exactly what real CAD programs store; some AC1009 writers end each
      // record with two more bytes, which the decoders leave.
      const uint32_t left = reader->recordCursor.length - reader->recordCursor.position;
      ASSERT_TRUE(left == 0 || (left == 2 && header.versionIndex == kVersionAC1009))
          << left << " bytes left by type " << int{reader->entityRecord.entityType} << " at "
          << reader->entityRecord.recordPosition;
    }
    EXPECT_EQ(WalkEnd::kEndOfSection, reader->entityWalk.end);
    // The walk must stop exactly where the header says the section ends, even when jump records
    // led it elsewhere in between.
    EXPECT_EQ(header.entitiesEnd, reader->entityWalk.endPosition);
    EXPECT_EQ(0, reader->entityWalk.damagedCount);
    jumps += reader->entityWalk.jumpCount;
    CloseDrawing(reader);
  }
  // The shared collection has jump records and extended data; both were met.
  if (RealDrawingsAreTheSharedCollection()) {
    // Another collection may lack such records, so the totals are required of the shared one
    // alone. Without this, the checks above could pass there with neither ever met.
    EXPECT_GT(jumps, 0);
    EXPECT_GT(withExtendedData, 0);
  }
}

TEST_F(RealDrawingsTest, TheAttributedDrawingsHoldTheirInsertionsAndAttribute) {
  for (const char* name : {"R26ENTS.DWG", "R11ENTS.DWG"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("REAL/") + name;
    // A collection without this drawing passes it over, so the test also succeeds when neither is
    // present.
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) continue;
    const bool ac1009 = std::string(name) == "R11ENTS.DWG";
    OpenReal(reader, path);
    EXPECT_EQ(ac1009 ? kVersionAC1009 : kVersionAC1003, reader->header.versionIndex);
    EXPECT_EQ(0, reader->header.handlesEnabled);
    std::vector<std::string> blocks, layers;
    ASSERT_TRUE(SeekBlockTable(reader));
    for (int32_t i = 0; i < reader->header.blockTable.recordCount; ++i) {
      ASSERT_TRUE(ReadBlockRecord(reader));
      // The name is copied into a string because the next ReadBlockRecord reuses blockRecord.
      blocks.push_back(reader->blockRecord.name);
    }
    // The count is fatal because the lines below index the vector up to 2.
    ASSERT_EQ(3u, blocks.size());
    EXPECT_EQ("BLOCK1", blocks[0]);
    EXPECT_EQ("BLOCK2", blocks[1]);
    // Just the leading asterisk of the third name is compared; the rest is left open.
    EXPECT_EQ('*', blocks[2][0]);
    ASSERT_TRUE(SeekLayerTable(reader));
    for (int32_t i = 0; i < reader->header.layerTable.recordCount; ++i) {
      ASSERT_TRUE(ReadLayerRecord(reader));
      layers.push_back(reader->layerRecord.name);
    }
    EXPECT_EQ((std::vector<std::string>{"0", "DEFPOINTS"}), layers);

    SeekEntities(reader);
    int inserts = 0;
    while (NextWholeEntity(reader)) {
      if (reader->entityRecord.entityType != kEntityInsert) continue;
      // This is a reference to the reader's single record, not a copy. The insertion's checks must
      // therefore stay ahead of the NextWholeEntity calls below, which replace its contents.
      const EntityRecord& insert = reader->entityRecord;
      SCOPED_TRACE(inserts);
      // The running count doubles as the expected block: insertion 0 uses BLOCK1 and insertion 1
      // uses BLOCK2.
      EXPECT_EQ(inserts, insert.blockIndex);
      EXPECT_EQ(inserts == 0 ? 6.0 : 2.0, insert.insertPoint.x);
      EXPECT_EQ(inserts == 0 ? 1.0 : 2.0, insert.insertPoint.y);
      // The heights 3 and 4 are expected from the AC1009 drawing; the AC1003 one gives 0 for both.
      EXPECT_EQ(ac1009 ? (inserts == 0 ? 3.0 : 4.0) : 0.0, insert.insertPoint.z);
      EXPECT_EQ(0.5, insert.scale.x);
      EXPECT_EQ(0.5, insert.scale.y);
      EXPECT_EQ(0.5, insert.scale.z);
      // The angle is in radians: 30 degrees is pi / 6, about 0.5236.
      EXPECT_NEAR(0.5235987755982988, insert.rotation, 1e-12);
      EXPECT_EQ(0, insert.layerIndex);
      EXPECT_EQ(inserts == 1, insert.attribsFollow);
      // The comparison uses the count before the increment, so it holds for the second insertion,
      // the one with attribsFollow set. Its attribute and the closing Seqend are consumed here, in
      // stream order, and the outer loop resumes behind them.
      if (inserts++ == 1) {
        ASSERT_TRUE(NextWholeEntity(reader));
        EXPECT_EQ(kEntityAttrib, reader->entityRecord.entityType);
        EXPECT_STREQ("ATTR2", reader->entityRecord.attribTag);
        EXPECT_STREQ("4", reader->entityRecord.attribValue);
        ASSERT_TRUE(NextWholeEntity(reader));
        EXPECT_EQ(kEntitySeqend, reader->entityRecord.entityType);
      }
    }
    // This catches a missing insertion, which the checks inside the loop cannot notice, as they
    // run just for those found.
    EXPECT_EQ(2, inserts);
    EXPECT_EQ(WalkEnd::kEndOfSection, reader->entityWalk.end);
    CloseDrawing(reader);
  }
}

}  // namespace
