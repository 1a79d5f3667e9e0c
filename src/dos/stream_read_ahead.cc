#include "dos/stream_read_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "host/host_file.h"
#include "host/signals.h"

namespace {

using State = ReadAheadBuffer::State;

/// The bytes a buffer that begins at `start` is to hold: a whole buffer, or the rest of the file.
int64_t SpanAt(const BinaryInputStream& stream, int64_t start) {
  return std::min<int64_t>(stream.bufferSize, stream.fileSize - start);
}

/// Gives up a buffer the stream will not take: one being read is let go once its read is done.
void Drop(ReadAheadBuffer* buffer) {
  if (buffer->state == State::kReading) {
    buffer->dropped = true;
  } else {
    buffer->state = State::kIdle;
  }
}

void DropFront(StreamReadAhead* readAhead) {
  Drop(&readAhead->buffers[readAhead->order[0]]);
  std::rotate(readAhead->order.begin(), readAhead->order.begin() + 1,
              readAhead->order.begin() + readAhead->queued);
  --readAhead->queued;
}

void DropAll(StreamReadAhead* readAhead) {
  while (readAhead->queued > 0) DropFront(readAhead);
}

/// Queues every idle buffer for the next part of the file, up to its end, and wakes the threads
/// when enough waits for them; the read-ahead's mutex is held.
void QueueIdle(StreamReadAhead* readAhead) {
  const BinaryInputStream& stream = *readAhead->stream;
  for (int i = 0; i < kReadAheadBuffers; ++i) {
    ReadAheadBuffer& buffer = readAhead->buffers[i];
    if (buffer.state != State::kIdle || readAhead->nextStart >= stream.fileSize) continue;
    buffer.state = State::kQueued;
    buffer.start = readAhead->nextStart;
    readAhead->nextStart += stream.bufferSize - readAhead->overlap;
    readAhead->order[readAhead->queued++] = i;
  }
  if (readAhead->sleeping == 0 || readAhead->queued == 0) return;
  int waiting = 0;
  for (int i = 0; i < readAhead->queued; ++i) {
    waiting += readAhead->buffers[readAhead->order[i]].state == State::kQueued ? 1 : 0;
  }
  const bool frontWaits = readAhead->buffers[readAhead->order[0]].state == State::kQueued;
  if (frontWaits || 2 * waiting >= kReadAheadBuffers) readAhead->work.notify_all();
}

/// The read-ahead's thread: reads the queued buffers in the order of the file.
void ReadAheadLoop(StreamReadAhead* readAhead) {
  const int handle = readAhead->stream->handle;
  std::unique_lock<std::mutex> lock(readAhead->mutex);
  for (;;) {
    if (readAhead->ending) return;
    ReadAheadBuffer* next = nullptr;
    for (int i = 0; i < readAhead->queued && next == nullptr; ++i) {
      ReadAheadBuffer& buffer = readAhead->buffers[readAhead->order[i]];
      if (buffer.state == State::kQueued) next = &buffer;
    }
    if (next == nullptr) {
      ++readAhead->sleeping;
      readAhead->work.wait(lock);
      --readAhead->sleeping;
      continue;
    }
    next->state = State::kReading;
    const int64_t start = next->start;
    const auto count = static_cast<size_t>(SpanAt(*readAhead->stream, start));
    unsigned char* bytes = next->bytes;
    lock.unlock();
    const size_t got = ReadHostFileAt(handle, bytes, count, start);
    lock.lock();
    next->fill = static_cast<int32_t>(got);
    next->state = next->dropped ? State::kIdle : State::kReady;
    next->dropped = false;
    readAhead->read.notify_all();
  }
}

/// Takes the buffer read ahead that holds the stream's position, when there is one: waits for
/// its read, and gives the stream's buffer in exchange. The read-ahead's mutex is held.
bool TakeReadAhead(StreamReadAhead* readAhead, std::unique_lock<std::mutex>* lock) {
  BinaryInputStream* stream = readAhead->stream;
  const int64_t position = StreamPosition(stream);
  while (readAhead->queued > 0) {
    ReadAheadBuffer& front = readAhead->buffers[readAhead->order[0]];
    if (position < front.start) return false;
    if (position >= front.start + SpanAt(*stream, front.start)) {
      DropFront(readAhead);
      continue;
    }
    if (front.state != State::kReady) {
      if (front.state == State::kQueued && readAhead->sleeping > 0) readAhead->work.notify_all();
      readAhead->read.wait(*lock, [&front] { return front.state == State::kReady; });
    }
    if (position >= front.start + front.fill) return false;  // a short read: read again
    std::swap(stream->buffer, front.bytes);
    stream->bufferStart = front.start;
    stream->bufferFill = front.fill;
    stream->bufferPos = static_cast<int32_t>(position - front.start);
    front.state = State::kIdle;
    DropFront(readAhead);
    return true;
  }
  return false;
}

}  // namespace

StreamReadAhead::~StreamReadAhead() { StopReadAhead(this); }

bool StartReadAhead(BinaryInputStream* stream, StreamReadAhead* readAhead) {
  if (stream->inMemory || stream->handle < 0 || stream->readAhead != nullptr ||
      readAhead->stream != nullptr) {
    return false;
  }
  const auto size = static_cast<size_t>(stream->bufferSize);
  for (ReadAheadBuffer& buffer : readAhead->buffers) {
    buffer = ReadAheadBuffer{};
    buffer.bytes = static_cast<unsigned char*>(malloc(size));
  }
  readAhead->stream = stream;
  readAhead->queued = 0;
  readAhead->ending = false;
  readAhead->overlap = std::min(kReadAheadOverlap, stream->bufferSize / 4);
  readAhead->nextStart =
      std::max(stream->bufferStart, stream->bufferStart + stream->bufferFill - readAhead->overlap);
  const bool allocated = std::all_of(readAhead->buffers.begin(), readAhead->buffers.end(),
                                     [](const ReadAheadBuffer& b) { return b.bytes != nullptr; });
  readAhead->sleeping = 0;
  int started = 0;
  if (allocated) {
    // The threads hold the signals the interrupt handler takes, as the drawings' readers do.
    BeginStartingWorkers();
    try {
      for (std::thread& thread : readAhead->threads) {
        thread = std::thread(ReadAheadLoop, readAhead);
        ++started;
      }
    } catch (const std::system_error&) {
    }
    EndStartingWorkers();
  }
  if (started == 0) {
    for (ReadAheadBuffer& buffer : readAhead->buffers) free(buffer.bytes);
    readAhead->buffers = {};
    readAhead->stream = nullptr;
    return false;
  }
  stream->readAhead = readAhead;
  std::lock_guard<std::mutex> lock(readAhead->mutex);
  QueueIdle(readAhead);
  return true;
}

void StopReadAhead(StreamReadAhead* readAhead) {
  if (readAhead->stream == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(readAhead->mutex);
    readAhead->ending = true;
  }
  readAhead->work.notify_all();
  for (std::thread& thread : readAhead->threads) {
    if (thread.joinable()) thread.join();
  }
  for (ReadAheadBuffer& buffer : readAhead->buffers) free(buffer.bytes);
  readAhead->buffers = {};
  readAhead->queued = 0;
  readAhead->stream->readAhead = nullptr;
  readAhead->stream = nullptr;
}

bool FillFromReadAhead(BinaryInputStream* stream) {
  StreamReadAhead* readAhead = stream->readAhead;
  std::unique_lock<std::mutex> lock(readAhead->mutex);
  if (TakeReadAhead(readAhead, &lock)) {
    QueueIdle(readAhead);
    return true;
  }
  // Nowhere near what was read ahead: read here, and ahead again from behind it.
  DropAll(readAhead);
  lock.unlock();
  const bool filled = ReadStreamBuffer(stream);
  lock.lock();
  readAhead->nextStart = stream->bufferStart + stream->bufferSize - readAhead->overlap;
  QueueIdle(readAhead);
  return filled;
}
