#pragma once
// Drawing texts as UTF-8. A drawing holds its texts as the bytes the CAD program was given, in
// the code page of the machine that made it; the csv and jsonl extracts are UTF-8, so each byte
// from 0x80 up is turned into its character through the code page the user names.
#include <string>
#include <string_view>

enum class Codepage { kCp437, kCp850, kCp1252, kLatin1, kUtf8 };

/// The drawings of these versions come from AutoCAD for DOS, which kept the bytes of the DOS
/// code page; cp850, the DOS page for Western Europe, has the letters of those languages (Ø, é,
/// ß) and the drawing signs ± ° ² at the places where cp437 has them.
inline constexpr Codepage kDefaultCodepage = Codepage::kCp850;

/// The code page named `name` (cp437, cp850, cp1252, latin1 or utf8, any letter case; "437",
/// "850", "1252", "iso-8859-1", "utf-8" too). False when there is none of that name.
bool FindCodepage(std::string_view name, Codepage* codepage);

/// The names FindCodepage takes, for messages: "cp850, cp437, cp1252, latin1 or utf8".
std::string CodepageNames();

/// Appends `text` to `out` as UTF-8. Bytes below 0x80 are kept; each byte from 0x80 up becomes
/// its character in `codepage`. With utf8 the text is kept where it is valid UTF-8, and every
/// byte of an invalid sequence becomes U+FFFD, so the result is always valid UTF-8.
void AppendAsUtf8(std::string_view text, Codepage codepage, std::string* out);
