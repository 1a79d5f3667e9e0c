#pragma once
// The drawing reader's file layer: one drawing open once, as three buffered streams on that file,
// the primitive little-endian reads, the file header, and the positioning of the reader on the
// block table, the layer table and the entities section.
//
// Reads never pass the end of the file or of a buffer: a read that runs into the end of the
// file delivers 0xFF for each missing byte (what a C stream's EOF reads as), or zero bytes for
// ReadBytes, and sets `readPastEnd`, which stays set until the next positioning operation.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dos/file_stream.h"
#include "dwg/entity_stream.h"
#include "dwg/record_cursor.h"
#include "dwg/record_layout.h"
#include "dwg/tables.h"

/// Size of the shared buffer that holds one table record or one entity data part.
inline constexpr int kRecordBufferSize = 1282;

/// The buffer size that the drawing pass gives each of the three streams.
inline constexpr int kDrawingStreamBufferSize = 65408;

/// The buffer size that the drawing pass gives the main stream of a drawing read through the
/// streams (one too big to be read whole), whose entities come through it: fewer reads, and
/// fewer records cut by the buffer's end.
inline constexpr int kBigDrawingMainBufferSize = 4 * kDrawingStreamBufferSize;

/// One table descriptor of the header: 10 bytes in the file.
struct TableDescriptor {
  int16_t recordSize = 0;    // bytes per record
  int32_t recordCount = 0;   // number of records (low 16 bits only before AC1004)
  int32_t tableAddress = 0;  // file position of the first record
};

/// The header values the program keeps.
struct DrawingHeader {
  char versionString[7] = {};              // the first six bytes of the file, NUL-terminated
  int16_t versionIndex = kVersionUnknown;  // 0 AC1002 ... 4 AC1009 (the kVersion values)
  uint16_t headerExtent = 0;               // AC1006: at least 160
  int32_t entitiesStart = 0;
  int32_t entitiesEnd = 0;
  int32_t blocksStart = 0;
  int32_t blocksSize = 0;   // bits 30 and 31 cleared
  int32_t extrasStart = 0;  // a stored 0 is replaced by blocksStart + blocksSize
  int32_t extrasSize = 0;   // bits 30 and 31 cleared
  TableDescriptor blockTable;
  TableDescriptor layerTable;
  int16_t handlesEnabled = 0;  // 0 unless the drawing is AC1006 or AC1009
  int16_t codePage = 0;        // the index of the drawing's code page; 0 unless AC1009
  int32_t headerEnd = 0;       // file position just behind the last header field
};

/// The result of ReadDrawingHeader.
enum class HeaderResult {
  kRead,            // the whole header was read
  kUnknownVersion,  // the first six bytes are not one of the five version strings
  kDamaged,         // the file ends inside the header, or a section address cannot be used
};

/// Everything the reader knows of one open drawing: its streams and header, the record last
/// read, and the state of the entity walk. One per drawing; it holds a pointer into itself, so
/// it is never copied.
struct DrawingReader {
  DrawingReader() = default;
  DrawingReader(const DrawingReader&) = delete;
  DrawingReader& operator=(const DrawingReader&) = delete;

  BinaryInputStream mainStream;                    // header, tables and entities section
  BinaryInputStream extrasStream;                  // the extras section, reached by section jumps
  BinaryInputStream blockSectionStream;            // opened and closed with the others, never read
  BinaryInputStream* currentStream = &mainStream;  // the stream the primitive reads use
  DrawingHeader header;
  unsigned char recordBuffer[kRecordBufferSize] = {};
  int32_t nextBlockRecordPos = 0;  // where the next block record begins
  bool readPastEnd = false;        // a read since the last positioning ran into the end
  BlockRecord blockRecord;         // the table records last read
  LayerRecord layerRecord;
  EntityRecord entityRecord;  // the current entity
  ExtendedDataItem extendedDataItem;
  EntityWalk entityWalk;
  RecordCursor recordCursor;  // over the current entity's data part
  // Set while a sequence of attributes or vertices is open: the SEQEND that closes it carries a
  // 4-byte field. Set by an INSERT with attributes and by every POLYLINE; cleared by SEQEND and
  // by OpenDrawing.
  bool sequenceOpen = false;
};

/// Opens `path` (a DOS path) once, as the three streams with the given buffer sizes on the one
/// open file, and clears the open-sequence flag. False, with nothing left open, when the file
/// or a buffer cannot be had.
bool OpenDrawing(DrawingReader* reader, const char* path, int32_t mainBufferSize,
                 int32_t blockSectionBufferSize, int32_t extrasBufferSize);

/// OpenDrawing for the host path `hostPath`, opened as it is (no DOS rules).
bool OpenDrawingAtHostPath(DrawingReader* reader, const char* hostPath, int32_t mainBufferSize,
                           int32_t blockSectionBufferSize, int32_t extrasBufferSize);

/// OpenDrawing for a file opened already for reading (OpenDosFileForReading): the reader takes
/// the handle over, and closes it when the streams cannot be made.
bool OpenDrawingOnHandle(DrawingReader* reader, int handle, int32_t mainBufferSize,
                         int32_t blockSectionBufferSize, int32_t extrasBufferSize);

/// OpenDrawing for `size` bytes in memory at `bytes`, read as the file of those bytes is: they
/// must stay as they are until CloseDrawing.
bool OpenDrawingInMemory(DrawingReader* reader, const void* bytes, int64_t size,
                         int32_t mainBufferSize, int32_t blockSectionBufferSize,
                         int32_t extrasBufferSize);

/// OpenDrawingInMemory for bytes that the three streams read in place, with no buffers of their
/// own: the same results.
bool OpenDrawingInPlace(DrawingReader* reader, const void* bytes, int64_t size);

/// Opens the reader on the drawing `opened` has open, its three streams sharing that one's handle
/// (or its bytes in memory), with buffers of the given sizes; the header is not read. `opened`
/// must stay open as long as this reader. False, with nothing left open, when a buffer cannot be
/// had.
bool OpenDrawingBeside(DrawingReader* reader, const DrawingReader& opened, int32_t mainBufferSize,
                       int32_t otherBufferSize);

/// Closes the three streams.
void CloseDrawing(DrawingReader* reader);

/// The name of the code page that a header's `codePage` index records ("cp850", "ANSI_1250",
/// ...), as the later versions number them; null when the index records none (0, 0xFF or any
/// number without a page).
const char* DrawingCodePageName(int16_t codePage);

/// Reads the version string and, when it is known, the whole header into the reader's header.
HeaderResult ReadDrawingHeader(DrawingReader* reader);

/// Size of the open drawing file in bytes.
inline int64_t DrawingFileSize(DrawingReader* reader) { return reader->mainStream.fileSize; }

/// Whether `table` with `recordCount` records lies inside the file and its `recordSize` fits the
/// record buffer and holds the flags byte and the name. An empty table is always sound.
bool TableIsSound(DrawingReader* reader, const TableDescriptor& table);

/// Makes mainStream current at the block table and sets nextBlockRecordPos there. False when
/// the table is not sound: none of its records is to be read then.
bool SeekBlockTable(DrawingReader* reader);

/// Makes mainStream current at the layer table. False when the table is not sound.
bool SeekLayerTable(DrawingReader* reader);

/// Makes mainStream current at entitiesStart and starts a new entity walk.
void SeekEntities(DrawingReader* reader);

/// Positions the current stream at `position`; clears readPastEnd. False when it is negative.
bool SeekCurrent(DrawingReader* reader, int64_t position);

/// The position of the current stream.
inline int64_t CurrentPosition(DrawingReader* reader) {
  return StreamPosition(reader->currentStream);
}

/// One byte of the current stream; 0xFF at the end of the file.
inline uint8_t ReadByte(DrawingReader* reader) {
  int byte = ReadStreamByte(reader->currentStream);
  if (byte >= 0) return static_cast<uint8_t>(byte);
  reader->readPastEnd = true;
  return 0xFF;
}

/// Copies the next `count` bytes into `buffer`; bytes past the end of the file are zero.
/// Returns how many bytes the file held.
size_t ReadBytes(DrawingReader* reader, void* buffer, size_t count);

/// The next `count` bytes of the current stream in place, when its buffer holds them all; they
/// stay valid until the stream is read again. nullptr, with nothing read, otherwise.
inline const unsigned char* ReadInPlace(DrawingReader* reader, size_t count) {
  BinaryInputStream* stream = reader->currentStream;
  if (static_cast<size_t>(stream->bufferFill - stream->bufferPos) < count) return nullptr;
  const unsigned char* bytes = stream->buffer + stream->bufferPos;
  stream->bufferPos += static_cast<int32_t>(count);
  return bytes;
}

/// Reads `count` bytes and keeps none of them.
void SkipBytes(DrawingReader* reader, size_t count);

/// Fills `out` with the next `count` (at most 8) bytes, 0xFF past the end of the file.
inline void ReadSmall(DrawingReader* reader, unsigned char* out, int count) {
  BinaryInputStream* stream = reader->currentStream;
  if (stream->bufferFill - stream->bufferPos >= count) {
    std::memcpy(out, stream->buffer + stream->bufferPos, count);
    stream->bufferPos += count;
    return;
  }
  for (int i = 0; i < count; ++i) out[i] = ReadByte(reader);
}

/// A 16-bit integer, low byte first.
inline int16_t ReadInt16(DrawingReader* reader) {
  unsigned char bytes[2];
  ReadSmall(reader, bytes, 2);
  return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

/// A 32-bit integer, least significant byte first.
inline int32_t ReadInt32(DrawingReader* reader) {
  unsigned char bytes[4];
  ReadSmall(reader, bytes, 4);
  return static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
      (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

/// An 8-byte IEEE 754 double, little-endian.
inline double ReadDouble(DrawingReader* reader) {
  unsigned char bytes[8];
  ReadSmall(reader, bytes, 8);
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
