// Code page tables and the UTF-8 encoding of drawing texts.
#include "extract/codepage.h"

#include <cstdint>
#include <mutex>
#include <utility>

#include "base/ascii_case.h"
#include "host/host_codepage.h"

namespace {

// The characters of the bytes 0x80 to 0xFF in cp437.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The characters of the bytes 0x80 to 0xFF in cp850.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The characters of the bytes 0x80 to 0xFF in cp1252 (the five bytes it leaves unassigned kept as
// the C1 controls of their value).
constexpr char16_t kCp1252High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

/// One code page: its name, how the host's converters know it, and its built-in table when it
/// has one (the pages whose bytes the extracts have always turned into these characters).
struct PageSpec {
  Codepage codepage;
  const char* name;
  unsigned number;          // the page's number; 0 for latin1 and utf8
  const char* iconvName;    // for the host converter; null when built in or no code page
  const char16_t* builtIn;  // the characters of 0x80 to 0xFF, or null
};

// In the order messages name them: the default first.
constexpr PageSpec kPages[] = {
    {Codepage::kCp850, "cp850", 850, nullptr, kCp850High},
    {Codepage::kCp437, "cp437", 437, nullptr, kCp437High},
    {Codepage::kCp852, "cp852", 852, "CP852", nullptr},
    {Codepage::kCp855, "cp855", 855, "CP855", nullptr},
    {Codepage::kCp857, "cp857", 857, "CP857", nullptr},
    {Codepage::kCp860, "cp860", 860, "CP860", nullptr},
    {Codepage::kCp861, "cp861", 861, "CP861", nullptr},
    {Codepage::kCp863, "cp863", 863, "CP863", nullptr},
    {Codepage::kCp864, "cp864", 864, "CP864", nullptr},
    {Codepage::kCp865, "cp865", 865, "CP865", nullptr},
    {Codepage::kCp866, "cp866", 866, "CP866", nullptr},
    {Codepage::kCp869, "cp869", 869, "CP869", nullptr},
    {Codepage::kCp874, "cp874", 874, "CP874", nullptr},
    {Codepage::kCp1250, "cp1250", 1250, "CP1250", nullptr},
    {Codepage::kCp1251, "cp1251", 1251, "CP1251", nullptr},
    {Codepage::kCp1252, "cp1252", 1252, nullptr, kCp1252High},
    {Codepage::kCp1253, "cp1253", 1253, "CP1253", nullptr},
    {Codepage::kCp1254, "cp1254", 1254, "CP1254", nullptr},
    {Codepage::kCp1256, "cp1256", 1256, "CP1256", nullptr},
    {Codepage::kCp1257, "cp1257", 1257, "CP1257", nullptr},
    {Codepage::kLatin1, "latin1", 0, nullptr, nullptr},
    {Codepage::kUtf8, "utf8", 0, nullptr, nullptr},
};
constexpr size_t kPageCount = sizeof kPages / sizeof kPages[0];

const PageSpec& SpecOf(Codepage codepage) {
  for (const PageSpec& spec : kPages) {
    if (spec.codepage == codepage) return spec;
  }
  return kPages[0];
}

/// The characters of a page the host converts, made once on first use (by whichever thread asks
/// first, the others waiting for it), then only read.
struct HostTable {
  std::once_flag made;
  bool available = false;
  char32_t high[128] = {};
};

/// The host's table of the page `spec`, with the bytes it has no character for made the same
/// on every host: the C1 control of their value from 0x80 to 0x9F (as the Windows converter
/// gives them), U+FFFD above.
const HostTable& HostTableOf(const PageSpec& spec) {
  static HostTable tables[kPageCount];
  HostTable& table = tables[&spec - kPages];
  std::call_once(table.made, [&] {
    table.available = HostCodepageHighHalf(spec.iconvName, spec.number, table.high);
    for (char32_t index = 0; index < 128; ++index) {
      char32_t& c = table.high[index];
      if (!table.available || c == 0) c = index < 0x20 ? 0x80 + index : 0xFFFD;
    }
  });
  return table;
}

/// The page number that `name` gives after one of the prefixes "cp", "ibm", "windows-" or
/// "ansi_" (the last two for the Windows pages only), or none; 0 when it gives none.
unsigned NumberOf(std::string_view name) {
  struct Prefix {
    const char* text;
    bool windowsOnly;
  };
  static constexpr Prefix kPrefixes[] = {
      {"cp", false}, {"ibm", false}, {"windows-", true}, {"ansi_", true}, {"", false}};
  for (const Prefix& prefix : kPrefixes) {
    const std::string_view start(prefix.text);
    if (name.size() <= start.size() || !EqualIgnoringCase(name.substr(0, start.size()), start)) {
      continue;
    }
    const std::string_view digits = name.substr(start.size());
    if (digits.size() > 4 || digits.find_first_not_of("0123456789") != digits.npos) return 0;
    unsigned number = 0;
    for (char digit : digits) number = number * 10 + static_cast<unsigned>(digit - '0');
    const bool windowsPage = number == 874 || number >= 1250;
    return !prefix.windowsOnly || windowsPage ? number : 0;
  }
  return 0;
}

constexpr char32_t kReplacement = 0xFFFD;

void AppendCodePoint(char32_t c, std::string* out) {
  char bytes[4];
  out->append(bytes, PutUtf8(c, bytes));
}

/// How many bytes below 0x80 `text` begins with from `at` on: a run kept as it is.
size_t AsciiRun(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && static_cast<uint8_t>(text[end]) < 0x80) ++end;
  return end - at;
}

/// The length of the valid UTF-8 sequence at the start of `text` (its first byte 0x80 or
/// above), or 0 when it is not one: no overlong form, no surrogate, nothing above U+10FFFF.
size_t ValidSequenceLengthAt(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void AppendValidUtf8(std::string_view text, std::string* out) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t run = AsciiRun(text, at);
    out->append(text.substr(at, run));
    at += run;
    if (at == text.size()) break;
    const size_t length = ValidSequenceLengthAt(text.substr(at));
    if (length == 0) {
      AppendCodePoint(kReplacement, out);
      ++at;
    } else {
      out->append(text.substr(at, length));
      at += length;
    }
  }
}

}  // namespace

bool FindCodepage(std::string_view name, Codepage* codepage) {
  static constexpr std::pair<const char*, Codepage> kWords[] = {
      {"latin1", Codepage::kLatin1},
      {"iso-8859-1", Codepage::kLatin1},
      {"utf8", Codepage::kUtf8},
      {"utf-8", Codepage::kUtf8},
  };
  for (const auto& [word, page] : kWords) {
    if (EqualIgnoringCase(name, word)) {
      *codepage = page;
      return true;
    }
  }
  const unsigned number = NumberOf(name);
  for (const PageSpec& spec : kPages) {
    if (number != 0 && spec.number == number) {
      *codepage = spec.codepage;
      return true;
    }
  }
  return false;
}

const char* CodepageName(Codepage codepage) { return SpecOf(codepage).name; }

std::string CodepageNames() {
  std::string names;
  for (size_t i = 0; i < kPageCount; ++i) {
    if (i > 0) names += i + 1 < kPageCount ? ", " : " or ";
    names += kPages[i].name;
  }
  return names;
}

bool CodepageAvailable(Codepage codepage) {
  const PageSpec& spec = SpecOf(codepage);
  return spec.iconvName == nullptr || HostTableOf(spec).available;
}

Codepage DrawingTextCodepage(bool drawingsOwn, Codepage named, const char* recordedName) {
  Codepage recorded;
  const bool usable = drawingsOwn && recordedName != nullptr &&
                      FindCodepage(recordedName, &recorded) && CodepageAvailable(recorded);
  return usable ? recorded : named;
}

void AppendAsUtf8(std::string_view text, Codepage codepage, std::string* out) {
  if (codepage == Codepage::kUtf8) {
    AppendValidUtf8(text, out);
    return;
  }
  const PageSpec& spec = SpecOf(codepage);
  const char32_t* host = spec.iconvName != nullptr ? HostTableOf(spec).high : nullptr;
  for (size_t at = 0; at < text.size(); ++at) {
    const size_t run = AsciiRun(text, at);
    out->append(text.substr(at, run));
    at += run;
    if (at == text.size()) break;
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    if (host != nullptr) {
      AppendCodePoint(host[byte - 0x80], out);
    } else {
      AppendCodePoint(spec.builtIn != nullptr ? spec.builtIn[byte - 0x80] : byte, out);  // latin1
    }
  }
}

const char32_t* HighHalfCharacters(Codepage codepage) {
  if (codepage == Codepage::kUtf8) return nullptr;
  const PageSpec& spec = SpecOf(codepage);
  if (spec.iconvName != nullptr) return HostTableOf(spec).high;
  // The built-in pages and latin1, widened once.
  struct Widened {
    char32_t high[kPageCount][128];
    Widened() {
      for (size_t page = 0; page < kPageCount; ++page) {
        for (char32_t index = 0; index < 128; ++index) {
          const char16_t* builtIn = kPages[page].builtIn;
          high[page][index] = builtIn != nullptr ? builtIn[index] : 0x80 + index;
        }
      }
    }
  };
  static const Widened widened;
  return widened.high[&spec - kPages];
}

size_t ValidUtf8SequenceLength(std::string_view text) { return ValidSequenceLengthAt(text); }

size_t PutUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}
