#pragma once
// Drawings from the drawing writer, written to a scratch folder and opened with the reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "support/scratch_dir.h"

/// What the walk delivered of one entity.
struct WalkedEntity {
  uint8_t type = 0;
  bool erased = false;
  int64_t offset = 0;
  bool inExtras = false;
  bool damaged = false;
};

class DrawingReaderTest : public testing::Test {
 protected:
  void TearDown() override { CloseDrawing(reader); }

  /// Writes `bytes` as a drawing file, opens it and reads its header.
  HeaderResult OpenBytes(const Bytes& bytes);
  /// Builds `drawing`, opens it and reads its header; the header must be read.
  void Open(const Drawing& drawing, DrawingLayout* layout = nullptr);
  /// Opens `drawing` and reads its first entity with its extended data and body.
  void ReadFirstEntity(const Drawing& drawing);
  /// Walks the whole entity stream of the open drawing as the drawing pass does.
  std::vector<WalkedEntity> WalkEntities();

  ScratchDirectory scratch;
  std::unique_ptr<DrawingReader> drawing = std::make_unique<DrawingReader>();
  DrawingReader* reader = drawing.get();

 public:
  /// OpenBytes and WalkEntities for helpers outside the test body.
  HeaderResult OpenBytesForPass(const Bytes& bytes) { return OpenBytes(bytes); }
  std::vector<WalkedEntity> WalkForPass() { return WalkEntities(); }
  DrawingReader* ReaderForPass() { return reader; }
};

/// A drawing of `version` with one block and one layer record.
Drawing SmallDrawing(int16_t version);
