// The real drawings made by CAD programs: every one is read whole, and the two attributed
// drawings hold what the CAD program's own export says.
#include "support/real_drawings.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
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
  if (dir == nullptr) return paths;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 4 && (name.ends_with(".DWG") || name.ends_with(".dwg")))
      paths.push_back("REAL/" + name);
  }
  closedir(dir);
  std::sort(paths.begin(), paths.end());
  return paths;
}

class RealDrawingsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path.empty());
    if (LinkRealDrawings("REAL")) paths = RealDrawings();
    if (paths.empty()) GTEST_SKIP() << "no real drawings in " << RealDrawingsFolder();
  }
  void TearDown() override { CloseDrawing(); }
  ScratchWorkingDirectory scratch;  // the drawings are opened by short relative paths
  std::vector<std::string> paths;
};

void OpenReal(const std::string& path) {
  ASSERT_TRUE(OpenDrawing(path.c_str(), kDrawingStreamBufferSize, kDrawingStreamBufferSize,
                          kDrawingStreamBufferSize));
  ASSERT_EQ(HeaderResult::kRead, ReadDrawingHeader());
}

// The next entity with its extended data and body; false at the end of the walk.
bool NextWholeEntity() {
  if (!NextEntity()) return false;
  if (entityRecord.hasExtendedData) {
    BeginExtendedData();
    while (NextExtendedItem()) {
    }
  }
  ReadEntityBody();
  return true;
}

TEST_F(RealDrawingsTest, EveryDrawingIsReadWhole) {
  int32_t jumps = 0, withExtendedData = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    OpenReal(path);
    const DrawingHeader& header = drawingReader.header;
    ASSERT_TRUE(SeekBlockTable());
    for (int32_t i = 0; i < header.blockTable.recordCount; ++i) ASSERT_TRUE(ReadBlockRecord());
    ASSERT_TRUE(SeekLayerTable());
    for (int32_t i = 0; i < header.layerTable.recordCount; ++i) ASSERT_TRUE(ReadLayerRecord());
    SeekEntities();
    while (NextWholeEntity()) {
      withExtendedData += entityRecord.hasExtendedData;
      ASSERT_FALSE(entityRecord.damaged) << "entity at " << entityRecord.recordPosition;
      // Every decoder takes exactly what real CAD programs store; some AC1009 writers end each
      // record with two more bytes, which the decoders leave.
      const uint32_t left = recordCursor.length - recordCursor.position;
      ASSERT_TRUE(left == 0 || (left == 2 && header.VersionIndex == kVersionAC1009))
          << left << " bytes left by type " << int{entityRecord.entityType} << " at "
          << entityRecord.recordPosition;
    }
    EXPECT_EQ(WalkEnd::kEndOfSection, entityWalk.end);
    EXPECT_EQ(header.entitiesEnd, entityWalk.endPosition);
    EXPECT_EQ(0, entityWalk.damagedCount);
    jumps += entityWalk.jumpCount;
    CloseDrawing();
  }
  // The shared collection has jump records and extended data; both were met.
  if (RealDrawingsAreTheSharedCollection()) {
    EXPECT_GT(jumps, 0);
    EXPECT_GT(withExtendedData, 0);
  }
}

TEST_F(RealDrawingsTest, TheAttributedDrawingsHoldTheirInsertionsAndAttribute) {
  for (const char* name : {"R26ENTS.DWG", "R11ENTS.DWG"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("REAL/") + name;
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) continue;
    const bool ac1009 = std::string(name) == "R11ENTS.DWG";
    OpenReal(path);
    EXPECT_EQ(ac1009 ? kVersionAC1009 : kVersionAC1003, drawingReader.header.VersionIndex);
    EXPECT_EQ(0, drawingReader.header.handlesEnabled);
    std::vector<std::string> blocks, layers;
    ASSERT_TRUE(SeekBlockTable());
    for (int32_t i = 0; i < drawingReader.header.blockTable.recordCount; ++i) {
      ASSERT_TRUE(ReadBlockRecord());
      blocks.push_back(blockRecord.name);
    }
    ASSERT_EQ(3u, blocks.size());
    EXPECT_EQ("BLOCK1", blocks[0]);
    EXPECT_EQ("BLOCK2", blocks[1]);
    EXPECT_EQ('*', blocks[2][0]);
    ASSERT_TRUE(SeekLayerTable());
    for (int32_t i = 0; i < drawingReader.header.layerTable.recordCount; ++i) {
      ASSERT_TRUE(ReadLayerRecord());
      layers.push_back(layerRecord.name);
    }
    EXPECT_EQ((std::vector<std::string>{"0", "DEFPOINTS"}), layers);

    SeekEntities();
    int inserts = 0;
    while (NextWholeEntity()) {
      if (entityRecord.entityType != kEntityInsert) continue;
      const EntityRecord& insert = entityRecord;
      SCOPED_TRACE(inserts);
      EXPECT_EQ(inserts, insert.blockIndex);
      EXPECT_EQ(inserts == 0 ? 6.0 : 2.0, insert.insertPoint.x);
      EXPECT_EQ(inserts == 0 ? 1.0 : 2.0, insert.insertPoint.y);
      EXPECT_EQ(ac1009 ? (inserts == 0 ? 3.0 : 4.0) : 0.0, insert.insertPoint.z);
      EXPECT_EQ(0.5, insert.scale.x);
      EXPECT_EQ(0.5, insert.scale.y);
      EXPECT_EQ(0.5, insert.scale.z);
      EXPECT_NEAR(0.5235987755982988, insert.rotation, 1e-12);
      EXPECT_EQ(0, insert.layerIndex);
      EXPECT_EQ(inserts == 1, insert.attribsFollow);
      if (inserts++ == 1) {
        ASSERT_TRUE(NextWholeEntity());
        EXPECT_EQ(kEntityAttrib, entityRecord.entityType);
        EXPECT_STREQ("ATTR2", entityRecord.attribTag);
        EXPECT_STREQ("4", entityRecord.attribValue);
        ASSERT_TRUE(NextWholeEntity());
        EXPECT_EQ(kEntitySeqend, entityRecord.entityType);
      }
    }
    EXPECT_EQ(2, inserts);
    EXPECT_EQ(WalkEnd::kEndOfSection, entityWalk.end);
    CloseDrawing();
  }
}

}  // namespace
