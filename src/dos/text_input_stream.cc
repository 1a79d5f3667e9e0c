// Text input streams: carriage returns are dropped and a Ctrl-Z character ends the file.
#include <cerrno>

#include "dos/file_open.h"
#include "dos/file_stream.h"
#include "host/host_file.h"

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEndOfFile = 26;  // Ctrl-Z

/// Refills the buffer; false at the end of the file or on a read error.
bool FillTextBuffer(TextInputStream* stream) {
  // The file's size at the open read whole: its end needs no read of its own.
  int64_t count =
      stream->unread == 0 ? 0 : ReadHostFile(stream->handle, stream->buffer, sizeof stream->buffer);
  if (count > 0 && stream->unread > 0)
    stream->unread -= count < stream->unread ? count : stream->unread;
  stream->position = 0;
  stream->fill = count > 0 ? static_cast<int>(count) : 0;
  if (count <= 0) stream->atEnd = true;
  return count > 0;
}

/// The bytes the open file holds, for FillTextBuffer; unknown (-1) when its size is not known.
void RememberSize(TextInputStream* stream) {
  int64_t size = 0;
  stream->unread = stream->handle >= 0 && HostFileSize(stream->handle, &size) ? size : -1;
}

}  // namespace

bool OpenTextInput(TextInputStream* stream, const char* dosPath) {
  stream->fill = 0;
  stream->position = 0;
  stream->atEnd = false;
  stream->handle = OpenDosFileForReading(dosPath);
  RememberSize(stream);
  return stream->handle >= 0;
}

bool OpenHostTextInput(TextInputStream* stream, const char* hostPath) {
  stream->fill = 0;
  stream->position = 0;
  stream->atEnd = false;
  stream->handle = OpenHostFileForReading(hostPath);
  if (stream->handle < 0) RememberOpenError(errno);
  RememberSize(stream);
  return stream->handle >= 0;
}

int ReadTextLine(TextInputStream* stream, char* line, int size) {
  if (size <= 0) return 0;
  int count = 0;
  while (count < size - 1 && !stream->atEnd) {
    if (stream->position == stream->fill && !FillTextBuffer(stream)) break;
    unsigned char c = stream->buffer[stream->position++];
    if (c == kCarriageReturn) continue;
    if (c == kEndOfFile) {
      stream->atEnd = true;
      break;
    }
    line[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[count] = '\0';
  return count;
}

void CloseTextInput(TextInputStream* stream) {
  if (stream->handle >= 0) CloseHostFile(stream->handle);
  stream->handle = -1;
  stream->fill = 0;
  stream->position = 0;
  stream->atEnd = true;
}
