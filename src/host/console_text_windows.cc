#include "host/console_text.h"

#include <io.h>

#include <string>

#include "host/console_text_windows.h"

namespace {

// The front end's thread sets and uses both: it alone writes the standard streams.
bool showUtf8 = false;

/// The bytes of a character cut off at the end of the last write, per standard stream.
std::string cutOff[2];

/// Where the last whole UTF-8 character of `text` ends: a lead byte near the end whose
/// character is not whole stays for the next write.
size_t WholeCharactersEnd(const std::string& text) {
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const unsigned char byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

}  // namespace

void ShowUtf8OnConsoles() { showUtf8 = true; }

bool WriteUtf8ToConsole(HANDLE handle, const char* data, size_t length, size_t* written) {
  DWORD mode;
  if (!showUtf8 || !GetConsoleMode(handle, &mode)) return false;
  std::string& waiting = cutOff[handle == GetStdHandle(STD_ERROR_HANDLE) ? 1 : 0];
  std::string text = waiting + std::string(data, length);
  const size_t end = WholeCharactersEnd(text);
  waiting = text.substr(end);
  text.resize(end);
  *written = length;
  if (text.empty()) return true;
  // Bytes that are not UTF-8 become U+FFFD.
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  for (size_t done = 0; done < wide.size();) {
    DWORD put = 0;
    if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done), &put,
                       nullptr) ||
        put == 0) {
      return true;  // a console gone away takes the rest unseen
    }
    done += put;
  }
  return true;
}

void WriteStandardText(FILE* stream, std::string_view text) {
  std::fflush(stream);
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  size_t written;
  if (!WriteUtf8ToConsole(handle, text.data(), text.size(), &written)) {
    std::fwrite(text.data(), 1, text.size(), stream);
  }
}
