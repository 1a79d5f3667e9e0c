// The three streams of an open drawing, the block reads, and the positioning operations.
#include <cstring>

#include "dwg/drawing_reader.h"
#include "dwg/entity_bodies.h"

namespace {

/// Prepares the reader for a drawing and opens its main stream with `openMain`; then the other
/// two streams share the main stream's handle.
template <typename OpenMain>
bool OpenDrawingStreams(DrawingReader* reader, int32_t blockSectionBufferSize,
                        int32_t extrasBufferSize, OpenMain openMain) {
  // A flag left set by an earlier drawing would make the next SEQEND pass four bytes that its
  // record does not store.
  reader->sequenceOpen = false;
  // An earlier drawing may have ended on extrasStream, so the primitive reads are pointed back at
  // the main stream before it opens.
  reader->currentStream = &reader->mainStream;
  reader->readPastEnd = false;
  // One open: the other two streams share its handle, so all three read the same file even
  // when the path is given another file meanwhile.
  if (!openMain(&reader->mainStream)) return false;
  // The || stops at the first failure, so the block section stream is either the one that failed
  // or was not tried. That is why only the other two are closed below.
  if (!ShareBinaryInput(&reader->extrasStream, reader->mainStream, extrasBufferSize) ||
      !ShareBinaryInput(&reader->blockSectionStream, reader->mainStream, blockSectionBufferSize)) {
    CloseBinaryInput(&reader->extrasStream);
    CloseBinaryInput(&reader->mainStream);
    return false;
  }
  return true;
}

}  // namespace

bool OpenDrawing(DrawingReader* reader, const char* path, int32_t mainBufferSize,
                 int32_t blockSectionBufferSize, int32_t extrasBufferSize) {
  return OpenDrawingStreams(
      reader, blockSectionBufferSize, extrasBufferSize,
      [&](BinaryInputStream* main) { return OpenBinaryInput(main, path, mainBufferSize); });
}

bool OpenDrawingAtHostPath(DrawingReader* reader, const char* hostPath, int32_t mainBufferSize,
                           int32_t blockSectionBufferSize, int32_t extrasBufferSize) {
  return OpenDrawingStreams(
      reader, blockSectionBufferSize, extrasBufferSize,
      [&](BinaryInputStream* main) { return OpenHostBinaryInput(main, hostPath, mainBufferSize); });
}

bool OpenDrawingOnHandle(DrawingReader* reader, int handle, int32_t mainBufferSize,
                         int32_t blockSectionBufferSize, int32_t extrasBufferSize) {
  return OpenDrawingStreams(reader, blockSectionBufferSize, extrasBufferSize,
                            [&](BinaryInputStream* main) {
                              return OpenBinaryInputOnHandle(main, handle, mainBufferSize);
                            });
}

bool OpenDrawingInMemory(DrawingReader* reader, const void* bytes, int64_t size,
                         int32_t mainBufferSize, int32_t blockSectionBufferSize,
                         int32_t extrasBufferSize) {
  return OpenDrawingStreams(reader, blockSectionBufferSize, extrasBufferSize,
                            [&](BinaryInputStream* main) {
                              return OpenMemoryBinaryInput(main, bytes, size, mainBufferSize);
                            });
}

bool OpenDrawingInPlace(DrawingReader* reader, const void* bytes, int64_t size) {
  // The main stream reads `bytes` in place and the other two share it, so the two sizes of 1 only
  // fill the parameters.
  return OpenDrawingStreams(reader, 1, 1, [&](BinaryInputStream* main) {
    return OpenInPlaceBinaryInput(main, bytes, size);
  });
}

bool OpenDrawingBeside(DrawingReader* reader, const DrawingReader& opened, int32_t mainBufferSize,
                       int32_t otherBufferSize) {
  // The main stream shares `opened`'s main stream, and the other two then share this reader's main
  // stream, so all of them end up on the one open drawing. `otherBufferSize` serves both the block
  // section and the extras stream.
  return OpenDrawingStreams(reader, otherBufferSize, otherBufferSize, [&](BinaryInputStream* main) {
    return ShareBinaryInput(main, opened.mainStream, mainBufferSize);
  });
}

// Closes the two sharing streams before the main stream they were made from, then makes the main
// stream current again, so that the reader does not stay on the extras stream.
void CloseDrawing(DrawingReader* reader) {
  CloseBinaryInput(&reader->extrasStream);
  CloseBinaryInput(&reader->blockSectionStream);
  CloseBinaryInput(&reader->mainStream);
  reader->currentStream = &reader->mainStream;
}

size_t ReadBytes(DrawingReader* reader, void* buffer, size_t count) {
  size_t got = ReadStreamBlock(reader->currentStream, buffer, count);
  if (got < count) {
    // A short read still fills the whole buffer: with `count` 8 and 5 bytes left, bytes 5 to 7
    // become zero and 5 is returned.
    std::memset(static_cast<unsigned char*>(buffer) + got, 0, count - got);
    reader->readPastEnd = true;
  }
  return got;
}

// Seeks over the bytes instead of reading them. Unlike SeekCurrent it leaves an earlier
// readPastEnd set, since a skip counts as a read and not as a positioning.
void SkipBytes(DrawingReader* reader, size_t count) {
  BinaryInputStream* stream = reader->currentStream;
  int64_t target = StreamPosition(stream) + static_cast<int64_t>(count);
  SeekStream(stream, target, false);
  // Landing exactly on the end is no overrun. In a file of 100 bytes, skipping 10 from position 90
  // leaves the flag alone, while skipping 11 sets it.
  if (target > stream->fileSize) reader->readPastEnd = true;
}

bool SeekCurrent(DrawingReader* reader, int64_t position) {
  // Refused before anything changes, so the stream's position and readPastEnd stay as they were.
  if (position < 0) return false;
  reader->readPastEnd = false;
  return SeekStream(reader->currentStream, position, false);
}

bool TableIsSound(DrawingReader* reader, const TableDescriptor& table) {
  // Tested first because the address and record size of an empty table are never used to read a
  // record.
  if (table.recordCount == 0) return true;
  if (table.recordCount < 0 || table.tableAddress < 0) return false;
  // 33 bytes are the least that hold the flags byte and the name; the upper limit keeps a record
  // from overrunning recordBuffer.
  if (table.recordSize < 33 || table.recordSize > kRecordBufferSize) return false;
  // The product is taken in 64 bits: 2,000,000 records of 1282 bytes make 2,564,000,000, more than
  // an int32_t holds. A table that ends exactly at the end of the file passes.
  int64_t end = table.tableAddress + int64_t{table.recordSize} * table.recordCount;
  return end <= DrawingFileSize(reader);
}

bool SeekBlockTable(DrawingReader* reader) {
  const TableDescriptor& table = reader->header.blockTable;
  reader->currentStream = &reader->mainStream;
  // Set before the check, so it holds the header's address even when the result is false; callers
  // must go by the result.
  reader->nextBlockRecordPos = table.tableAddress;
  if (!TableIsSound(reader, table)) return false;
  SeekCurrent(reader, table.tableAddress);
  return true;
}

// Works as SeekBlockTable does, but keeps no position for the next record: layer records are
// reached from the stream's own position.
bool SeekLayerTable(DrawingReader* reader) {
  const TableDescriptor& table = reader->header.layerTable;
  reader->currentStream = &reader->mainStream;
  if (!TableIsSound(reader, table)) return false;
  SeekCurrent(reader, table.tableAddress);
  return true;
}
