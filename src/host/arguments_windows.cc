#include "host/arguments.h"

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cstring>
#include <string>

#include "host/wide_text_windows.h"

void TakeProgramArguments(int* argc, char*** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;  // the narrow arguments are kept
  // Kept for the process, as the C run-time keeps its own.
  char** arguments = new char*[static_cast<size_t>(count) + 1];
  for (int i = 0; i < count; ++i) {
    std::string text = Utf8FromWide(wide[i], wcslen(wide[i]));
    arguments[i] = new char[text.size() + 1];
    memcpy(arguments[i], text.c_str(), text.size() + 1);
  }
  arguments[count] = nullptr;
  LocalFree(wide);
  *argc = count;
  *argv = arguments;
}
