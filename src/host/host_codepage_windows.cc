/*
 * Converts each byte from 0x80 up on its own, so one that is invalid or needs more than one UTF-16
 * unit is stored as 0.
 */
#include "host/host_codepage.h"

#include <windows.h>

bool HostCodepageHighHalf(const char*, unsigned windowsNumber, char32_t high[128]) {
  if (!IsValidCodePage(windowsNumber)) return false;
  for (int index = 0; index < 128; ++index) {
    const char byte = static_cast<char>(0x80 + index);
    wchar_t wide[4] = {};
    const int count = MultiByteToWideChar(windowsNumber, MB_ERR_INVALID_CHARS, &byte, 1, wide, 4);
    high[index] = count == 1 ? static_cast<char32_t>(wide[0]) : 0;
  }
  return true;
}
