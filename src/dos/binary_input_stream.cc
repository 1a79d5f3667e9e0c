// Buffered binary input: the buffer is filled with one read at the current position; a seek
// that stays inside the buffer keeps it, and a large block read goes straight to the caller.
// Reads name their file position, so streams that share one handle never disturb each other.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dos/file_open.h"
#include "dos/file_stream.h"
#include "dos/stream_read_ahead.h"
#include "host/host_file.h"

namespace {

/// Empties the buffer and places it at file position `position`. A stream read in place keeps
/// the whole file as its buffer while the position lies within it.
void PlaceBuffer(BinaryInputStream* stream, int64_t position) {
  if (stream->inPlace && position >= 0 && position <= stream->fileSize) {
    stream->bufferStart = 0;
    stream->bufferFill = static_cast<int32_t>(stream->fileSize);
    stream->bufferPos = static_cast<int32_t>(position);
    return;
  }
  stream->bufferStart = position;
  stream->bufferFill = 0;
  stream->bufferPos = 0;
}

/// Whether the stream reads a file or bytes in memory.
bool IsOpen(const BinaryInputStream* stream) { return stream->inMemory || stream->handle >= 0; }

/// Up to `count` bytes at file position `position` into `out`, from the file or from memory;
/// how many there were.
size_t ReadAt(BinaryInputStream* stream, void* out, size_t count, int64_t position) {
  if (!stream->inMemory) {
    return ReadHostFileAt(stream->handle, static_cast<unsigned char*>(out), count, position);
  }
  if (position < 0 || position >= stream->fileSize) return 0;
  const size_t got = std::min(count, static_cast<size_t>(stream->fileSize - position));
  memcpy(out, stream->memory + position, got);
  return got;
}

/// Fills the buffer at the current position: from what was read ahead, or by a read.
bool FillBuffer(BinaryInputStream* stream) {
  if (stream->readAhead != nullptr) return FillFromReadAhead(stream);
  return ReadStreamBuffer(stream);
}

}  // namespace

namespace {

/// Makes `stream` read the open file `handle` (-1: its open failed) with a buffer of
/// `bufferSize` bytes; false, with the handle closed, when the buffer cannot be had.
bool TakeOpenedFile(BinaryInputStream* stream, int handle, int32_t bufferSize) {
  if (handle < 0) return false;
  int64_t fileSize = 0;
  unsigned char* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(bufferSize)));
  if (buffer == nullptr || !HostFileSize(handle, &fileSize)) {
    RememberOpenError(buffer == nullptr ? ENOMEM : errno);
    free(buffer);
    CloseHostFile(handle);
    return false;
  }
  stream->handle = handle;
  stream->ownsHandle = true;
  stream->buffer = buffer;
  stream->bufferSize = bufferSize;
  stream->fileSize = fileSize;
  return true;
}

}  // namespace

bool OpenBinaryInput(BinaryInputStream* stream, const char* dosPath, int32_t bufferSize) {
  *stream = BinaryInputStream{};
  if (bufferSize <= 0) {
    RememberOpenError(EINVAL);
    return false;
  }
  return TakeOpenedFile(stream, OpenDosFileForReading(dosPath), bufferSize);
}

bool OpenHostBinaryInput(BinaryInputStream* stream, const char* hostPath, int32_t bufferSize) {
  *stream = BinaryInputStream{};
  if (bufferSize <= 0) {
    RememberOpenError(EINVAL);
    return false;
  }
  const int handle = OpenHostFileForReading(hostPath);
  if (handle < 0) RememberOpenError(errno);
  return TakeOpenedFile(stream, handle, bufferSize);
}

bool OpenBinaryInputOnHandle(BinaryInputStream* stream, int handle, int32_t bufferSize) {
  *stream = BinaryInputStream{};
  if (bufferSize <= 0) {
    if (handle >= 0) CloseHostFile(handle);
    RememberOpenError(EINVAL);
    return false;
  }
  return TakeOpenedFile(stream, handle, bufferSize);
}

bool OpenMemoryBinaryInput(BinaryInputStream* stream, const void* bytes, int64_t size,
                           int32_t bufferSize) {
  *stream = BinaryInputStream{};
  if (bufferSize <= 0 || size < 0 || (bytes == nullptr && size > 0)) {
    RememberOpenError(EINVAL);
    return false;
  }
  unsigned char* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(bufferSize)));
  if (buffer == nullptr) {
    RememberOpenError(ENOMEM);
    return false;
  }
  stream->memory = static_cast<const unsigned char*>(bytes);
  stream->inMemory = true;
  stream->buffer = buffer;
  stream->bufferSize = bufferSize;
  stream->fileSize = size;
  return true;
}

bool OpenInPlaceBinaryInput(BinaryInputStream* stream, const void* bytes, int64_t size) {
  *stream = BinaryInputStream{};
  if (size < 0 || size > INT32_MAX || (bytes == nullptr && size > 0)) {
    RememberOpenError(EINVAL);
    return false;
  }
  stream->memory = static_cast<const unsigned char*>(bytes);
  stream->inMemory = true;
  stream->inPlace = true;
  // Only ever read: FillBuffer and ReadAt never write to the buffer of a stream read in place.
  stream->buffer = const_cast<unsigned char*>(stream->memory);
  stream->bufferSize = static_cast<int32_t>(size);
  stream->fileSize = size;
  PlaceBuffer(stream, 0);
  return true;
}

bool ShareBinaryInput(BinaryInputStream* stream, const BinaryInputStream& opened,
                      int32_t bufferSize) {
  if (opened.inPlace) return OpenInPlaceBinaryInput(stream, opened.memory, opened.fileSize);
  *stream = BinaryInputStream{};
  if (bufferSize <= 0 || !IsOpen(&opened)) {
    RememberOpenError(EINVAL);
    return false;
  }
  unsigned char* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(bufferSize)));
  if (buffer == nullptr) {
    RememberOpenError(ENOMEM);
    return false;
  }
  stream->handle = opened.handle;
  stream->memory = opened.memory;
  stream->inMemory = opened.inMemory;
  stream->buffer = buffer;
  stream->bufferSize = bufferSize;
  stream->fileSize = opened.fileSize;
  return true;
}

// A buffer the rest of the file fits in is filled by one read, with no second read to find the
// end.
bool ReadStreamBuffer(BinaryInputStream* stream) {
  PlaceBuffer(stream, StreamPosition(stream));
  if (stream->inPlace) return stream->bufferPos < stream->bufferFill;
  if (stream->bufferStart >= stream->fileSize) return false;
  const int64_t left = stream->fileSize - stream->bufferStart;
  const size_t count = left < stream->bufferSize ? static_cast<size_t>(left)
                                                 : static_cast<size_t>(stream->bufferSize);
  size_t got = ReadAt(stream, stream->buffer, count, stream->bufferStart);
  stream->bufferFill = static_cast<int32_t>(got);
  return got > 0;
}

void CloseBinaryInput(BinaryInputStream* stream) {
  if (stream->readAhead != nullptr) StopReadAhead(stream->readAhead);
  if (stream->handle >= 0 && stream->ownsHandle) CloseHostFile(stream->handle);
  if (!stream->inPlace) free(stream->buffer);
  *stream = BinaryInputStream{};
}

int RefillAndReadByte(BinaryInputStream* stream) {
  if (!IsOpen(stream)) return -1;
  if (stream->bufferPos < stream->bufferFill) return stream->buffer[stream->bufferPos++];
  if (!FillBuffer(stream)) return -1;
  return stream->buffer[stream->bufferPos++];
}

size_t ReadStreamBlock(BinaryInputStream* stream, void* out, size_t count) {
  if (!IsOpen(stream)) return 0;
  unsigned char* target = static_cast<unsigned char*>(out);
  size_t done = std::min(count, static_cast<size_t>(stream->bufferFill - stream->bufferPos));
  memcpy(target, stream->buffer + stream->bufferPos, done);
  stream->bufferPos += static_cast<int32_t>(done);
  if (done == count) return done;
  if (count - done >= static_cast<size_t>(stream->bufferSize)) {
    int64_t position = StreamPosition(stream);
    size_t got = ReadAt(stream, target + done, count - done, position);
    PlaceBuffer(stream, position + static_cast<int64_t>(got));
    return done + got;
  }
  // A refill read ahead may begin before the position: the rest may then lie in the next.
  for (;;) {
    if (!FillBuffer(stream)) return done;
    const size_t piece =
        std::min(count - done, static_cast<size_t>(stream->bufferFill - stream->bufferPos));
    memcpy(target + done, stream->buffer + stream->bufferPos, piece);
    stream->bufferPos += static_cast<int32_t>(piece);
    done += piece;
    if (done == count || stream->bufferFill < stream->bufferSize) return done;
  }
}

bool SeekStream(BinaryInputStream* stream, int64_t offset, bool fromCurrent) {
  int64_t base = fromCurrent ? StreamPosition(stream) : 0;
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return false;
  if (target >= stream->bufferStart && target - stream->bufferStart <= stream->bufferFill) {
    stream->bufferPos = static_cast<int32_t>(target - stream->bufferStart);
  } else {
    PlaceBuffer(stream, target);
  }
  return true;
}
