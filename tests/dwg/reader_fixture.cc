#include "dwg/reader_fixture.h"

#include "dwg/entity_bodies.h"

HeaderResult DrawingReaderTest::OpenBytes(const Bytes& bytes) {
  CloseDrawing();
  const std::string path = JoinPath(scratch.path, "DRAWING.DWG");
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  EXPECT_TRUE(OpenDrawing(path.c_str(), kDrawingStreamBufferSize, kDrawingStreamBufferSize,
                          kDrawingStreamBufferSize));
  return ReadDrawingHeader();
}

void DrawingReaderTest::Open(const Drawing& drawing, DrawingLayout* layout) {
  ASSERT_EQ(HeaderResult::kRead, OpenBytes(BuildDrawing(drawing, layout)));
}

void DrawingReaderTest::ReadFirstEntity(const Drawing& drawing) {
  Open(drawing);
  SeekEntities();
  ASSERT_EQ(1, NextEntity());
  if (entityRecord.hasExtendedData) {
    BeginExtendedData();
    while (NextExtendedItem()) {
    }
  }
  ReadEntityBody();
}

std::vector<WalkedEntity> DrawingReaderTest::WalkEntities() {
  std::vector<WalkedEntity> walked;
  SeekEntities();
  while (NextEntity()) {
    if (entityRecord.hasExtendedData) {
      BeginExtendedData();
      while (NextExtendedItem()) {
      }
    }
    ReadEntityBody();
    walked.push_back({entityRecord.entityType, entityRecord.erased, entityRecord.recordPosition,
                      entityRecord.inExtras, entityRecord.damaged});
  }
  return walked;
}

Drawing SmallDrawing(int16_t version) {
  Drawing drawing;
  drawing.version = version;
  AddBlockRecord(&drawing, "PUMP");
  AddLayerRecord(&drawing, "0");
  return drawing;
}
