// Reading the template file: the ".TXT" test, then every line, in pieces of 255 characters.
#include <cstring>
#include <string>

#include "dos/file_stream.h"
#include "dos/path.h"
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

int ReadTemplate(const char* path, LineTemplate* result, CoreStatus* failure) {
  *result = LineTemplate{};
  *failure = CoreStatus{};
  if (!HasTemplateExtension(path)) return failure->code = 13;
  TextInputStream stream;
  if (!OpenTextInput(&stream, path)) {
    failure->text = std::string("Error opening template file: ") + OpenErrorText() + "\n";
    return failure->code = 9;
  }
  // Each piece ends at its line feed or after 255 characters and is parsed as a line of its own.
  // A NUL byte ends the text of its piece: what follows it in that piece is not looked at.
  char line[kTemplateLineSize];
  while (ReadTextLine(&stream, line, kTemplateLineSize) > 0) {
    DosUpperCase(line);
    if (int failed = ParseTemplateLine(line, result)) {
      CloseTextInput(&stream);
      return failure->code = failed;
    }
  }
  CloseTextInput(&stream);
  return 0;
}
