// Text output streams: buffered, every line feed written as carriage return and line feed, a
// full buffer handed to the file up to its last line end. Streams still open at process end are
// flushed and closed then.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dos/file_open.h"
#include "dos/file_stream.h"
#include "host/host_file.h"

namespace {

constexpr size_t kTextOutputBufferSize = 1 << 16;

/// The streams that are open, closed by the process-end hook. The front end's thread opens and
/// closes its output files; the library's runs open none.
std::vector<TextOutputStream*>& OpenStreams() {
  static std::vector<TextOutputStream*> streams;
  return streams;
}

void CloseStreamsAtExit() {
  std::vector<TextOutputStream*>& streams = OpenStreams();
  while (!streams.empty()) CloseTextOutput(streams.back());
}

/// Remembers `stream` for the process-end hook; false when there is no memory for it.
bool RegisterStream(TextOutputStream* stream) {
  static bool hookRegistered = false;
  if (!hookRegistered) {
    OpenStreams();  // built before the hook is registered, so it is destroyed after the hook ran
    if (atexit(CloseStreamsAtExit) != 0) return false;
    hookRegistered = true;
  }
  try {
    OpenStreams().push_back(stream);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void UnregisterStream(TextOutputStream* stream) {
  std::vector<TextOutputStream*>& streams = OpenStreams();
  streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
}

/// The last line feed among the first `length` bytes of `data`; nullptr when there is none.
const char* LastLineFeed(const char* data, size_t length) {
  while (length > 0) {
    if (data[--length] == '\n') return data + length;
  }
  return nullptr;
}

/// Hands `count` bytes at `data` to the file, after what it holds, as a write marked `mark`.
/// When the file takes only part of them (a full disk), it is cut back to its last whole line,
/// since a part line would pass for a whole one, and the stream has failed: false.
bool WriteToFile(TextOutputStream* stream, const char* data, size_t count, uint64_t mark) {
  const char* lastLineFeed = LastLineFeed(data, count);
  WholeLineMarks& marks = stream->marks;
  // An interrupt on another thread (Windows) waits for the write and its marks.
  BeginGuardedWrite();
  marks.writeEnd = stream->written + static_cast<int64_t>(count);
  marks.lineEndIfWritten =
      lastLineFeed == nullptr ? stream->wholeLinesEnd : stream->written + (lastLineFeed - data) + 1;
  const size_t done = WriteHostFile(stream->handle, data, count);
  const char* doneLineFeed = LastLineFeed(data, done);
  if (doneLineFeed != nullptr) stream->wholeLinesEnd = stream->written + (doneLineFeed - data) + 1;
  stream->written += static_cast<int64_t>(done);
  if (done != count) {
    stream->failed = true;
    stream->failedMark = mark;
    // A file that cannot be cut (a device) keeps what it took.
    TruncateHostFile(stream->handle, stream->wholeLinesEnd);
  }
  marks.lineEnd = stream->wholeLinesEnd;
  EndGuardedWrite();
  return done == count;
}

/// Holds the write back while the file is being cut, when there is room; true when it is held.
bool HoldWrite(TextOutputStream* stream, const char* data, size_t count) {
  if (stream->held.size() + count > stream->holdBound) return false;
  try {
    if (stream->held.capacity() < stream->holdBound) stream->held.reserve(stream->holdBound);
    stream->heldWrites.push_back({stream->held.size() + count, stream->mark});
  } catch (const std::bad_alloc&) {
    return false;
  }
  stream->held.append(data, count);
  return true;
}

/// WriteToFile under the caller's mark; held back while the file is being cut and there is room.
bool HandToFile(TextOutputStream* stream, const char* data, size_t count) {
  if (TextOutputHeld(stream)) {
    // Held only while the cut is under way: once it is made, the held writes are made at once.
    if (!HostFileCutDone(stream->cut) && HoldWrite(stream, data, count)) return true;
    if (!FinishHeldWrites(stream)) return false;
  }
  return WriteToFile(stream, data, count, stream->mark);
}

/// The bytes of the buffer handed to the file at a time: all of them, or, with `wholeLinesOnly`,
/// those up to its last line end when it holds one.
size_t BufferedToWrite(const char* data, size_t fill, bool wholeLinesOnly) {
  const char* lastLineFeed = wholeLinesOnly ? LastLineFeed(data, fill) : nullptr;
  return lastLineFeed == nullptr ? fill : static_cast<size_t>(lastLineFeed - data) + 1;
}

/// Hands the buffer to the file (BufferedToWrite); the rest moves to the buffer's start. After a
/// failed write the buffer is emptied.
void WriteBuffer(TextOutputStream* stream, bool wholeLinesOnly) {
  const size_t count = BufferedToWrite(stream->buffer, stream->fill, wholeLinesOnly);
  if (!HandToFile(stream, stream->buffer, count)) {
    stream->fill = 0;
    return;
  }
  memmove(stream->buffer, stream->buffer + count, stream->fill - count);
  stream->fill -= count;
}

/// Makes room in a full buffer. After a failed write the file is incomplete: what follows is
/// dropped, not appended to it.
void MakeRoom(TextOutputStream* stream) {
  if (!stream->failed) WriteBuffer(stream, true);
  if (stream->failed) stream->fill = 0;
}

/// Appends bytes that hold no line feed to the buffer, writing it out whenever it is full.
void Buffer(TextOutputStream* stream, const char* text, size_t length) {
  while (length > 0) {
    if (stream->fill == stream->capacity) MakeRoom(stream);
    size_t piece = std::min(length, stream->capacity - stream->fill);
    memcpy(stream->buffer + stream->fill, text, piece);
    stream->fill += piece;
    text += piece;
    length -= piece;
  }
}

}  // namespace

bool CreateTextOutput(TextOutputStream* stream, const char* dosPath, size_t holdBound) {
  stream->handle = -1;
  stream->fill = 0;
  stream->failed = false;
  stream->written = 0;
  stream->wholeLinesEnd = 0;
  stream->holdBound = holdBound;
  stream->mark = 0;
  stream->failedMark = 0;
  stream->cutFailed = false;
  stream->buffer = static_cast<char*>(malloc(kTextOutputBufferSize));
  if (stream->buffer == nullptr) {
    RememberOpenError(ENOMEM);
    return false;
  }
  stream->capacity = kTextOutputBufferSize;
  stream->handle =
      holdBound > 0 ? CreateDosFileCutLater(dosPath, &stream->cut) : CreateDosFile(dosPath);
  if (stream->handle >= 0 && RegisterStream(stream)) {
    stream->marks.writeEnd = 0;
    stream->marks.lineEndIfWritten = 0;
    stream->marks.lineEnd = 0;
    stream->marks.handle = stream->handle;
    GuardWholeLines(&stream->marks);  // beyond the handler's few files, one is left unguarded
    return true;
  }
  if (stream->handle >= 0) {
    FinishHostFileCut(&stream->cut);
    CloseHostFile(stream->handle);
    RememberOpenError(ENOMEM);
  }
  free(stream->buffer);
  stream->buffer = nullptr;
  stream->capacity = 0;
  stream->handle = -1;
  return false;
}

void WriteText(TextOutputStream* stream, const char* text, size_t length) {
  if (stream->handle < 0) return;
  while (length > 0) {
    const char* lineFeed = static_cast<const char*>(memchr(text, '\n', length));
    size_t piece = lineFeed == nullptr ? length : static_cast<size_t>(lineFeed - text);
    Buffer(stream, text, piece);
    if (lineFeed == nullptr) return;
    Buffer(stream, "\r\n", 2);
    text += piece + 1;
    length -= piece + 1;
  }
}

void WriteTextLines(TextOutputStream* stream, const char* text, size_t length) {
  if (stream->handle < 0) return;
  // Bytes that fill the buffer more than once are handed to the file straight from `text`, in the
  // writes the buffer would have made: each time it would be full with more to come, up to its
  // last line end. The buffer is filled and written once, as it always is; what stays from it is
  // taken from `text` again.
  size_t room = stream->capacity - stream->fill;
  if (stream->failed || length <= room) {
    Buffer(stream, text, length);
    return;
  }
  Buffer(stream, text, room);
  size_t at = room;
  MakeRoom(stream);
  if (stream->failed) return;
  if (stream->fill > at) {  // a line longer than the bytes taken from `text`: buffered
    Buffer(stream, text + at, length - at);
    return;
  }
  at -= stream->fill;
  stream->fill = 0;
  while (length - at > stream->capacity) {
    const size_t count = BufferedToWrite(text + at, stream->capacity, true);
    if (!HandToFile(stream, text + at, count)) return;
    at += count;
  }
  Buffer(stream, text + at, length - at);
}

void WriteTextFormatted(TextOutputStream* stream, const char* format, ...) {
  char local[512];
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(local, sizeof local, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  if (static_cast<size_t>(length) < sizeof local) {
    WriteText(stream, local, static_cast<size_t>(length));
    return;
  }
  char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (text == nullptr) {
    stream->failed = true;
    return;
  }
  va_start(arguments, format);
  vsnprintf(text, static_cast<size_t>(length) + 1, format, arguments);
  va_end(arguments);
  WriteText(stream, text, static_cast<size_t>(length));
  free(text);
}

bool FinishHeldWrites(TextOutputStream* stream) {
  if (!TextOutputHeld(stream)) return !stream->failed;
  const std::string held = std::move(stream->held);
  const std::vector<HeldWrite> writes = std::move(stream->heldWrites);
  stream->held = std::string();
  stream->heldWrites = std::vector<HeldWrite>();
  if (!FinishHostFileCut(&stream->cut)) {
    RememberOpenError(errno);
    stream->failed = true;
    stream->cutFailed = true;
    return false;
  }
  size_t from = 0;
  for (const HeldWrite& write : writes) {
    if (!WriteToFile(stream, held.data() + from, write.end - from, write.mark)) return false;
    from = write.end;
  }
  return true;
}

bool FlushTextOutput(TextOutputStream* stream) {
  if (stream->handle >= 0 && stream->fill > 0) {
    // After a failed write the file is incomplete; what follows is dropped, not appended to it.
    if (!stream->failed) WriteBuffer(stream, false);
    stream->fill = 0;
  }
  return FinishHeldWrites(stream);
}

bool CloseTextOutput(TextOutputStream* stream) {
  if (stream->handle < 0) return !stream->failed;
  FlushTextOutput(stream);
  UnguardWholeLines(&stream->marks);
  stream->marks.handle = -1;
  if (!CloseHostFile(stream->handle)) stream->failed = true;
  stream->handle = -1;
  UnregisterStream(stream);
  free(stream->buffer);
  stream->buffer = nullptr;
  stream->capacity = 0;
  return !stream->failed;
}
