#include "select/subdirectory_mark.h"

#include <cstring>

namespace {

/// The two characters that separate the components of a DOS path.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

/// Where the directory part of the first `length` characters of `spec` begins: behind the
/// drive when there is one.
size_t DirectoryStart(const char* spec, size_t length) {
  return length >= 2 && spec[1] == ':' ? 2 : 0;
}

/// Where the name of a specification begins: behind its last separator, else behind its drive.
size_t NameStart(const char* spec, size_t length) {
  size_t start = DirectoryStart(spec, length);
  for (size_t at = start; at < length; ++at) {
    if (IsSeparator(spec[at])) start = at + 1;
  }
  return start;
}

}  // namespace

int FindSubdirectoryMark(const char* spec, size_t length) {
  size_t nameStart = NameStart(spec, length);
  size_t dirStart = DirectoryStart(spec, length);
  // The directory part ends in a separator at nameStart - 1; its last component lies before it.
  if (nameStart < dirStart + kSubdirectoryMarkLength) return -1;
  size_t mark = nameStart - kSubdirectoryMarkLength;
  if (spec[mark] != '*' || spec[mark + 1] != '*') return -1;
  if (mark > dirStart && !IsSeparator(spec[mark - 1])) return -1;
  return static_cast<int>(mark);
}

size_t LengthWithoutMark(const char* spec, size_t length) {
  return FindSubdirectoryMark(spec, length) < 0 ? length : length - kSubdirectoryMarkLength;
}

bool TakeSubdirectoryMark(const char* spec, size_t length, char* plain) {
  int mark = FindSubdirectoryMark(spec, length);
  size_t head = mark < 0 ? length : static_cast<size_t>(mark);
  size_t tail = mark < 0 ? 0 : length - head - kSubdirectoryMarkLength;
  const size_t room = kDosPathSize - 1;
  if (head > room) head = room;
  if (head + tail > room) tail = room - head;
  memcpy(plain, spec, head);
  memcpy(plain + head, spec + (length - tail), tail);
  plain[head + tail] = '\0';
  return mark >= 0;
}

void PutSubdirectoryMark(const char* completed, char* marked) {
  size_t length = strlen(completed);
  size_t nameStart = NameStart(completed, length);
  memcpy(marked, completed, nameStart);
  memcpy(marked + nameStart, "**\\", kSubdirectoryMarkLength);
  memcpy(marked + nameStart + kSubdirectoryMarkLength, completed + nameStart, length - nameStart);
  marked[length + kSubdirectoryMarkLength] = '\0';
}
