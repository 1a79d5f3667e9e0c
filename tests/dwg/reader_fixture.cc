/*
 * Turns a drawing description into a file in the scratch folder and reads it back through the real
 * reader. The calls build on each other: bytes are written and opened, the header is read, then
 * the entities are walked. Each entity's extended items are read to their end before its body. One
 * reader is reused throughout, so a new open replaces the previous drawing.
 */
#include "dwg/reader_fixture.h"

#include "dwg/entity_bodies.h"

HeaderResult DrawingReaderTest::OpenBytes(const Bytes& bytes) {
  CloseDrawing(reader);
  const std::string path = JoinPath(scratch.path, "DRAWING.DWG");
  // EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  EXPECT_TRUE(OpenDrawing(reader, path.c_str(), kDrawingStreamBufferSize, kDrawingStreamBufferSize,
                          kDrawingStreamBufferSize));
  return ReadDrawingHeader(reader);
}

void DrawingReaderTest::Open(const Drawing& drawing, DrawingLayout* layout) {
  ASSERT_EQ(HeaderResult::kRead, OpenBytes(BuildDrawing(drawing, layout)));
}

void DrawingReaderTest::ReadFirstEntity(const Drawing& drawing) {
  Open(drawing);
  SeekEntities(reader);
  ASSERT_EQ(1, NextEntity(reader));
  if (reader->entityRecord.hasExtendedData) {
    BeginExtendedData(reader);
    while (NextExtendedItem(reader)) {
    }
  }
  ReadEntityBody(reader);
}

std::vector<WalkedEntity> DrawingReaderTest::WalkEntities() {
  std::vector<WalkedEntity> walked;
  SeekEntities(reader);
  while (NextEntity(reader)) {
    if (reader->entityRecord.hasExtendedData) {
      BeginExtendedData(reader);
      while (NextExtendedItem(reader)) {
      }
    }
    ReadEntityBody(reader);
    // The fields are copied now, since the next entity reuses entityRecord.
    walked.push_back({reader->entityRecord.entityType, reader->entityRecord.erased,
                      reader->entityRecord.recordPosition, reader->entityRecord.inExtras,
                      reader->entityRecord.damaged});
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
