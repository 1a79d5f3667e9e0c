/*
 * Text goes through the stream's own buffer, in order with printf output.
 */
#include "host/console_text.h"

void ShowUtf8OnConsoles() {}

void WriteStandardText(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}
