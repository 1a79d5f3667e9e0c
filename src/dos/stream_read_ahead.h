#pragma once
// Read-ahead for a binary input stream read from start to end: threads of its own read the
// buffers that follow the stream's into spare buffers of the same size while the stream's reader
// works through its own, and a refill that finds the bytes it needs read already takes that
// buffer in place of its own (no copy). Each buffer read ahead begins a little before the end of
// the one before it, so that a reader that steps back a few bytes over a buffer's end (to read a
// header cut by it whole) finds them in the buffer it took. A refill anywhere else (a jump, a seek
// back, a skip past what was read ahead) reads as the stream always does and starts the read-ahead
// again behind it. The bytes delivered are those the file holds, as the stream's own reads give
// them; only when the reads are made changes.
//
// One stream, one read-ahead: the stream's reader (one thread at a time) and the read-ahead's
// threads share only the spare buffers, under the read-ahead's mutex. The threads are woken once
// half the buffers wait to be read (or the reader would wait for them), not at every refill.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "dos/file_stream.h"

/// Spare buffers read ahead of the stream's own.
inline constexpr int kReadAheadBuffers = 8;

/// Threads that read them.
inline constexpr int kReadAheadThreads = 2;

/// Bytes at the end of one buffer that the next read ahead begins with, at most.
inline constexpr int32_t kReadAheadOverlap = 4096;

struct ReadAheadBuffer {
  enum class State : uint8_t { kIdle, kQueued, kReading, kReady };
  unsigned char* bytes = nullptr;  // bufferSize bytes, malloc'd as the stream's own
  int64_t start = 0;               // the file position of bytes[0]
  int32_t fill = 0;                // the bytes the read gave (kReady)
  State state = State::kIdle;
  bool dropped = false;  // kReading: no longer wanted; idle once its read is done
};

struct StreamReadAhead {
  BinaryInputStream* stream = nullptr;
  std::array<ReadAheadBuffer, kReadAheadBuffers> buffers;
  // The buffers queued, queued and read, in the order of the file: order[0] is the one the
  // stream's next refill may take.
  std::array<int, kReadAheadBuffers> order{};
  int queued = 0;
  int64_t nextStart = 0;  // where the buffer queued next begins
  int32_t overlap = 0;    // the bytes each buffer shares with the one before it
  int sleeping = 0;       // threads waiting for work
  std::mutex mutex;
  std::condition_variable work;  // a buffer is queued, or the read-ahead ends
  std::condition_variable read;  // a buffer is read
  bool ending = false;
  std::array<std::thread, kReadAheadThreads> threads;

  StreamReadAhead() = default;
  StreamReadAhead(const StreamReadAhead&) = delete;
  StreamReadAhead& operator=(const StreamReadAhead&) = delete;
  ~StreamReadAhead();
};

/// Starts reading ahead of `stream` (a file's, not one in memory) from where it stands. False,
/// with nothing started and the stream as it was, when it cannot be (bytes in memory, no memory
/// for the buffers, no thread).
bool StartReadAhead(BinaryInputStream* stream, StreamReadAhead* readAhead);

/// Ends the read-ahead: the stream reads on by itself from where it stands, its buffer as it is.
void StopReadAhead(StreamReadAhead* readAhead);

/// The stream's refill at its current position, through its read-ahead (FillBuffer's): true
/// with the buffer filled there, false when nothing is left there.
bool FillFromReadAhead(BinaryInputStream* stream);
