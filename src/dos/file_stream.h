#pragma once
// File streams on DOS paths: text input, text output with CR LF line ends, and buffered binary
// input. A DOS path reaches the host file system as host_path.h says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "host/signals.h"

/// Text input: carriage returns are dropped and a Ctrl-Z character ends the file.
struct TextInputStream {
  int handle = -1;
  unsigned char buffer[4096];
  int fill = 0;
  int position = 0;
  bool atEnd = false;   // the end of the file or a Ctrl-Z has been reached
  int64_t unread = -1;  // bytes of the file not yet read, from its size at the open; -1 unknown
};

/// Opens `dosPath` for text reading. False on failure; OpenErrorText() then describes it.
bool OpenTextInput(TextInputStream* stream, const char* dosPath);

/// Opens the host path `hostPath` as it is (no DOS rules) for text reading. False on failure;
/// OpenErrorText() then describes it.
bool OpenHostTextInput(TextInputStream* stream, const char* hostPath);

/// Reads characters up to and including the next line feed, but at most size - 1 of them, and
/// terminates them (as fgets does). Returns the number of characters read; 0 at the end.
int ReadTextLine(TextInputStream* stream, char* line, int size);

void CloseTextInput(TextInputStream* stream);

/// A write held back until the file is cut: where its bytes end among those held, and the mark
/// it was made under.
struct HeldWrite {
  size_t end = 0;
  uint64_t mark = 0;
};

/// Text output: every line feed is written as carriage return and line feed. A full buffer is
/// handed to the file up to its last line end, so that between writes the file holds whole
/// lines; an interrupt (signals.h) cuts it back to them should it come during a write.
struct TextOutputStream {
  int handle = -1;
  char* buffer = nullptr;
  size_t capacity = 0;
  size_t fill = 0;
  bool failed = false;        // a write to the file failed; what it held is lost
  int64_t written = 0;        // bytes handed to the file
  int64_t wholeLinesEnd = 0;  // where the last whole line handed to the file ends
  WholeLineMarks marks;       // the same, for the interrupt handler
  // While the existing file is being cut to nothing (CreateTextOutput with a bound), the writes
  // wait for the cut in memory, each as it would have been made, up to `holdBound` bytes; the
  // first that would go beyond waits for the cut, and then they are made in order.
  HostFileCut cut;
  size_t holdBound = 0;
  std::string held;
  std::vector<HeldWrite> heldWrites;
  uint64_t mark = 0;        // the caller's mark for the writes it makes now
  uint64_t failedMark = 0;  // with `failed`: the mark of the write that failed
  bool cutFailed = false;  // with `failed`: the file could not be cut, as if it could not be opened
};

/// Creates `dosPath` for text writing, truncating an existing file; a name that matches an
/// existing entry without regard to case replaces that entry. False on failure. The stream is
/// flushed and closed at process end if it is still open then. With a `holdBound`, an existing
/// file is cut beside the caller's work, its writes held meanwhile up to that many bytes: until
/// FinishHeldWrites, a failure to cut it (cutFailed) or to write may be found at a later write.
bool CreateTextOutput(TextOutputStream* stream, const char* dosPath, size_t holdBound = 0);

/// Whether writes may be held back for the file's cut.
inline bool TextOutputHeld(const TextOutputStream* stream) { return stream->cut.pending; }

/// Waits for the file's cut and makes the writes held back for it. False when the stream has
/// failed: the file could not be cut (cutFailed), or a write failed (failedMark says which).
bool FinishHeldWrites(TextOutputStream* stream);

/// Writes `length` bytes of `text`, each "\n" as "\r\n".
void WriteText(TextOutputStream* stream, const char* text, size_t length);

/// Writes `length` bytes of text whose line ends are "\r\n" already, as they are.
void WriteTextLines(TextOutputStream* stream, const char* text, size_t length);

/// Writes `format` filled in as printf fills it, of any length, each "\n" as "\r\n".
void WriteTextFormatted(TextOutputStream* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/// Writes everything buffered to the file. False when any write of the stream has failed; the
/// file is then cut back to its last whole line, and nothing more is written to it.
bool FlushTextOutput(TextOutputStream* stream);

/// Flushes and closes; false when any write of the stream has failed.
bool CloseTextOutput(TextOutputStream* stream);

struct StreamReadAhead;

/// Buffered binary input with a caller-chosen buffer size. Reads past the end deliver what is
/// there and report how much; the file position can lie beyond the end.
struct BinaryInputStream {
  int handle = -1;
  bool ownsHandle = false;  // false for a stream that shares another stream's handle
  unsigned char* buffer = nullptr;
  int32_t bufferSize = 0;
  int64_t bufferStart = 0;  // file position of buffer[0]
  int32_t bufferFill = 0;   // valid bytes in the buffer
  int32_t bufferPos = 0;    // next byte to deliver
  int64_t fileSize = 0;     // size of the file when it was opened
  // A stream over bytes in memory (OpenMemoryBinaryInput) reads them in place of a file: the
  // same buffering, the same results, and no read past `fileSize` of them.
  const unsigned char* memory = nullptr;
  bool inMemory = false;
  // A stream over bytes in memory that reads them in place (OpenInPlaceBinaryInput): its buffer
  // is those bytes, the whole file, and is never filled nor freed.
  bool inPlace = false;
  // While set (StartReadAhead), refills take the buffers it read ahead where they can.
  StreamReadAhead* readAhead = nullptr;
};

/// Opens `dosPath` for binary reading with a buffer of `bufferSize` bytes. False when the file
/// cannot be opened or the buffer cannot be allocated; nothing stays open then.
bool OpenBinaryInput(BinaryInputStream* stream, const char* dosPath, int32_t bufferSize);

/// OpenBinaryInput for the host path `hostPath`, opened as it is (no DOS rules).
bool OpenHostBinaryInput(BinaryInputStream* stream, const char* hostPath, int32_t bufferSize);

/// OpenBinaryInput for a file opened already for reading (OpenDosFileForReading): the stream
/// takes the handle over, and closes it when it cannot be made.
bool OpenBinaryInputOnHandle(BinaryInputStream* stream, int handle, int32_t bufferSize);

/// OpenBinaryInput for `size` bytes in memory at `bytes`, read as a file of those bytes would be:
/// they must stay as they are while the stream is open. False when the buffer cannot be had.
bool OpenMemoryBinaryInput(BinaryInputStream* stream, const void* bytes, int64_t size,
                           int32_t bufferSize);

/// OpenMemoryBinaryInput for `size` bytes (at most INT32_MAX) read in place: the stream's buffer is
/// the bytes themselves, so that every read of them is one within the buffer. The same results.
bool OpenInPlaceBinaryInput(BinaryInputStream* stream, const void* bytes, int64_t size);

/// Opens a further stream with its own buffer of `bufferSize` bytes on the file that `opened`
/// has open, sharing its handle (or its bytes in memory): both read the same file, whatever
/// happens to its path. `opened`
/// must stay open as long as this stream. False when the buffer cannot be allocated.
bool ShareBinaryInput(BinaryInputStream* stream, const BinaryInputStream& opened,
                      int32_t bufferSize);

/// Closes the stream; a shared handle stays open for the stream that owns it.
void CloseBinaryInput(BinaryInputStream* stream);

/// Fills the buffer by one read at the current position, up to the file's size (or, read in
/// place, places it there), as every refill does without read-ahead. False when nothing is left
/// there.
bool ReadStreamBuffer(BinaryInputStream* stream);

/// Refills the buffer at the current position and delivers one byte; -1 at the end.
int RefillAndReadByte(BinaryInputStream* stream);

/// The next byte, 0 to 255, or -1 at the end of the file.
inline int ReadStreamByte(BinaryInputStream* stream) {
  if (stream->bufferPos < stream->bufferFill) return stream->buffer[stream->bufferPos++];
  return RefillAndReadByte(stream);
}

/// Copies up to `count` bytes into `out`; returns how many there were.
size_t ReadStreamBlock(BinaryInputStream* stream, void* out, size_t count);

/// Moves to `offset` from the start (fromCurrent false) or from the current position. False,
/// with the position unchanged, when the result would be negative.
bool SeekStream(BinaryInputStream* stream, int64_t offset, bool fromCurrent);

/// The current file position.
inline int64_t StreamPosition(const BinaryInputStream* stream) {
  return stream->bufferStart + stream->bufferPos;
}

inline void RewindStream(BinaryInputStream* stream) { SeekStream(stream, 0, false); }

/// The system's description of the last failed open, as strerror gives it.
const char* OpenErrorText();

/// The errno of the last open that failed on this thread, which OpenErrorText says.
int OpenErrorCode();
