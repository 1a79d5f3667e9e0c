#include "dos/path.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

/// Copies at most `size` - 1 characters of [begin, end) into `part`, terminated.
void CopyPart(char* part, int size, const char* begin, const char* end) {
  size_t length = static_cast<size_t>(end - begin);
  if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
  memcpy(part, begin, length);
  part[length] = '\0';
}

/// True when [begin, end) is "." or ".." as a whole component: a final dot entry is a directory.
bool IsDotComponent(const char* begin, const char* end) {
  size_t length = static_cast<size_t>(end - begin);
  if (length == 1) return begin[0] == '.';
  if (length == 2) return begin[0] == '.' && begin[1] == '.';
  return false;
}

}  // namespace

void DosSplitPath(const char* path, DosPathParts* parts) {
  // Only the first 80 characters of the path are looked at; leading blanks are skipped.
  const char* end = path;
  while (*end != '\0' && end - path < kDosPathSize) ++end;
  const char* p = path;
  while (p < end && *p == ' ') ++p;

  const char* rest = p;
  if (end - p >= 2 && p[1] == ':') rest = p + 2;
  CopyPart(parts->drive, kDosDriveSize, p, rest);

  const char* component = end;
  while (component > rest && !IsSeparator(component[-1])) --component;
  if (IsDotComponent(component, end)) component = end;
  CopyPart(parts->dir, kDosDirSize, rest, component);

  const char* dot = end;
  while (dot > component && dot[-1] != '.') --dot;
  const char* extension = dot > component ? dot - 1 : end;
  CopyPart(parts->name, kDosNameSize, component, extension);
  CopyPart(parts->ext, kDosExtSize, extension, end);
}

namespace {

/// Appends `text` at `*fill` while there is room for it and a terminator in the path.
void AppendCut(char* path, int* fill, const char* text) {
  while (*text != '\0' && *fill < kDosPathSize - 1) path[(*fill)++] = *text++;
}

}  // namespace

void DosMergePath(char* path, const char* drive, const char* dir, const char* name,
                  const char* ext) {
  int fill = 0;
  if (drive != nullptr && drive[0] != '\0') {
    path[fill++] = drive[0];
    path[fill++] = ':';
  }
  if (dir != nullptr && dir[0] != '\0') {
    AppendCut(path, &fill, dir);
    if (!IsSeparator(dir[strlen(dir) - 1])) AppendCut(path, &fill, "\\");
  }
  if (name != nullptr) AppendCut(path, &fill, name);
  if (ext != nullptr && ext[0] != '\0') {
    if (ext[0] != '.') AppendCut(path, &fill, ".");
    AppendCut(path, &fill, ext);
  }
  path[fill] = '\0';
}

void DosUpperCase(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

void DosCopyPath(char* path, const char* text) {
  size_t length = strnlen(text, kDosPathSize - 1);
  memcpy(path, text, length);
  path[length] = '\0';
}
