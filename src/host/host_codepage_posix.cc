#include "host/host_codepage.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>

bool HostCodepageHighHalf(const char* iconvName, unsigned, char32_t high[128]) {
  const iconv_t converter = iconv_open("UTF-32LE", iconvName);
  // iconv_open's failure value is (iconv_t)-1.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  for (int index = 0; index < 128; ++index) {
    char byte = static_cast<char>(0x80 + index);
    unsigned char out[8] = {};
    char* in = &byte;
    char* to = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // the initial state for each byte
    // A page such as cp1255 holds a letter back until it knows no accent follows: the flush
    // gives it.
    const bool one = iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1) &&
                     iconv(converter, nullptr, nullptr, &to, &outLeft) != static_cast<size_t>(-1) &&
                     inLeft == 0 && sizeof out - outLeft == 4;
    high[index] = one ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                              static_cast<uint32_t>(out[3]) << 24)
                      : 0;
  }
  iconv_close(converter);
  return true;
}
