// Reading the template file: the ".TXT" test, then every line, in pieces of 255 characters.
#include <cstdio>
#include <cstring>

#include "base/error_exit.h"
#include "dos/file_stream.h"
#include "dos/path.h"
#include "dos/terminal.h"
#include "template/template.h"

namespace {

/// True when the extension of `path`, cut at three characters after its dot, is ".TXT" in any
/// letter case.
bool HasTemplateExtension(const char* path) {
  DosPathParts parts;
  DosSplitPath(path, &parts);
  DosUpperCase(parts.ext);
  return std::strcmp(parts.ext, ".TXT") == 0;
}

}  // namespace

int ReadTemplate(const char* path) {
  if (!HasTemplateExtension(path)) ErrorExit(13);
  TextInputStream stream;
  if (!OpenTextInput(&stream, path)) {
    std::fprintf(ErrorStream(), "Error opening template file: %s\n", OpenErrorText());
    return 9;
  }
  // Each piece ends at its line feed or after 255 characters and is parsed as a line of its own.
  // A NUL byte ends the text of its piece: what follows it in that piece is not looked at.
  char line[kTemplateLineSize];
  while (ReadTextLine(&stream, line, kTemplateLineSize) > 0) {
    DosUpperCase(line);
    if (int failed = ParseTemplateLine(line)) ErrorExit(failed);
  }
  CloseTextInput(&stream);
  return 0;
}
