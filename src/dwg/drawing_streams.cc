// The three streams of an open drawing, the block reads, and the positioning operations.
#include <cstring>

#include "dwg/drawing_reader.h"
#include "dwg/entity_bodies.h"

DrawingReader drawingReader;

bool OpenDrawing(const char* path, int32_t mainBufferSize, int32_t blockSectionBufferSize,
                 int32_t extrasBufferSize) {
  DrawingReader& reader = drawingReader;
  sequenceOpen = false;
  reader.currentStream = &reader.mainStream;
  reader.readPastEnd = false;
  // One open: the other two streams share its handle, so all three read the same file even
  // when the path is given another file meanwhile.
  if (!OpenBinaryInput(&reader.mainStream, path, mainBufferSize)) return false;
  if (!ShareBinaryInput(&reader.extrasStream, reader.mainStream, extrasBufferSize) ||
      !ShareBinaryInput(&reader.blockSectionStream, reader.mainStream, blockSectionBufferSize)) {
    CloseBinaryInput(&reader.extrasStream);
    CloseBinaryInput(&reader.mainStream);
    return false;
  }
  return true;
}

void CloseDrawing() {
  CloseBinaryInput(&drawingReader.extrasStream);
  CloseBinaryInput(&drawingReader.blockSectionStream);
  CloseBinaryInput(&drawingReader.mainStream);
  drawingReader.currentStream = &drawingReader.mainStream;
}

size_t ReadBytes(void* buffer, size_t count) {
  size_t got = ReadStreamBlock(drawingReader.currentStream, buffer, count);
  if (got < count) {
    std::memset(static_cast<unsigned char*>(buffer) + got, 0, count - got);
    drawingReader.readPastEnd = true;
  }
  return got;
}

void SkipBytes(size_t count) {
  BinaryInputStream* stream = drawingReader.currentStream;
  int64_t target = StreamPosition(stream) + static_cast<int64_t>(count);
  SeekStream(stream, target, false);
  if (target > stream->fileSize) drawingReader.readPastEnd = true;
}

bool SeekCurrent(int64_t position) {
  if (position < 0) return false;
  drawingReader.readPastEnd = false;
  return SeekStream(drawingReader.currentStream, position, false);
}

bool TableIsSound(const TableDescriptor& table) {
  if (table.recordCount == 0) return true;
  if (table.recordCount < 0 || table.tableAddress < 0) return false;
  if (table.recordSize < 33 || table.recordSize > kRecordBufferSize) return false;
  int64_t end = table.tableAddress + int64_t{table.recordSize} * table.recordCount;
  return end <= DrawingFileSize();
}

bool SeekBlockTable() {
  const TableDescriptor& table = drawingReader.header.blockTable;
  drawingReader.currentStream = &drawingReader.mainStream;
  drawingReader.nextBlockRecordPos = table.tableAddress;
  if (!TableIsSound(table)) return false;
  SeekCurrent(table.tableAddress);
  return true;
}

bool SeekLayerTable() {
  const TableDescriptor& table = drawingReader.header.layerTable;
  drawingReader.currentStream = &drawingReader.mainStream;
  if (!TableIsSound(table)) return false;
  SeekCurrent(table.tableAddress);
  return true;
}
