#pragma once
// Drawing texts as UTF-8. A drawing holds its texts as the bytes the CAD program was given, in
// the code page of the machine that made it; the csv and jsonl extracts are UTF-8, so each byte
// from 0x80 up is turned into its character through the drawing's code page: the one its header
// records, or the one the user names.
#include <cstddef>
#include <string>
#include <string_view>

/// The single-byte code pages of DOS and Windows, and two that are no code page of a drawing:
/// latin1 (each byte its own character) and utf8 (valid UTF-8 kept).
enum class Codepage {
  kCp437,
  kCp850,
  kCp852,
  kCp855,
  kCp857,
  kCp860,
  kCp861,
  kCp863,
  kCp864,
  kCp865,
  kCp866,
  kCp869,
  kCp874,
  kCp1250,
  kCp1251,
  kCp1252,
  kCp1253,
  kCp1254,
  kCp1256,
  kCp1257,
  kLatin1,
  kUtf8,
};

/// The drawings of these versions come from AutoCAD for DOS, which kept the bytes of the DOS
/// code page; cp850, the DOS page for Western Europe, has the letters of those languages (Ø, é,
/// ß) and the drawing signs ± ° ² at the places where cp437 has them. It is the page of a
/// drawing that records none.
inline constexpr Codepage kDefaultCodepage = Codepage::kCp850;

/// The code page named `name`, in any letter case: "cp852", "852", "windows-1250", "ANSI_1250"
/// (as drawings name them), "latin1", "iso-8859-1", "utf8", "utf-8". False when there is none of
/// that name.
bool FindCodepage(std::string_view name, Codepage* codepage);

/// The name messages give `codepage`: "cp852".
const char* CodepageName(Codepage codepage);

/// The names FindCodepage takes, for messages: "cp850, cp437, ..., latin1 or utf8".
std::string CodepageNames();

/// Whether this host can convert `codepage`: the pages that are not built in are converted by
/// the host's converter, which may lack one.
bool CodepageAvailable(Codepage codepage);

/// The code page of the texts of a drawing whose header records the page `recordedName` (null:
/// none): with `drawingsOwn` that page when this host converts it, else `named`.
Codepage DrawingTextCodepage(bool drawingsOwn, Codepage named, const char* recordedName);

/// Appends `text` to `out` as UTF-8. Bytes below 0x80 are kept; each byte from 0x80 up becomes
/// its character in `codepage` (a byte the page has no character for: its C1 control from 0x80
/// to 0x9F, else U+FFFD). With utf8 the text is kept where it is valid UTF-8, and every byte of
/// an invalid sequence becomes U+FFFD, so the result is always valid UTF-8.
void AppendAsUtf8(std::string_view text, Codepage codepage, std::string* out);

/// The characters AppendAsUtf8 turns the bytes 0x80 to 0xFF into in `codepage`, one for each:
/// null for utf8, whose bytes stand for no character one by one.
const char32_t* HighHalfCharacters(Codepage codepage);

/// The length of the valid UTF-8 sequence at the start of `text`, whose first byte is 0x80 or
/// above, or 0 when it is not one (AppendAsUtf8 with utf8 keeps such a sequence).
size_t ValidUtf8SequenceLength(std::string_view text);

/// Writes `c` in UTF-8 at `out` (room for 4 bytes) and returns the number of bytes.
size_t PutUtf8(char32_t c, char* out);
