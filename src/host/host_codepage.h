#pragma once
// The host's converter of single-byte code pages: iconv on POSIX hosts, MultiByteToWideChar on
// Windows.

/// Fills `high` with the characters the host's converter gives each byte from 0x80 to 0xFF of
/// the code page it knows as `iconvName` (POSIX) or by the number `windowsNumber` (Windows); 0
/// for a byte it has no character for. False when the host has no converter for the page.
bool HostCodepageHighHalf(const char* iconvName, unsigned windowsNumber, char32_t high[128]);
