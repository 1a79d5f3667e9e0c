// Writing one csv or jsonl line for a qualifying insertion.
#include "extract/modern_record_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "dwg/drawing_reader.h"
#include "extract/byte_runs.h"
#include "extract/csv_jsonl_text.h"
#include "extract/number_text.h"

namespace {

/// One field's value: a text in UTF-8, a number with the digits of its decimal places, or
/// nothing.
struct FieldValue {
  ModernCellType type = ModernCellType::kNothing;
  std::string text;
  double number = 0;
};

FieldValue Text(std::string_view text, Codepage codepage) {
  FieldValue value;
  value.type = ModernCellType::kText;
  AppendAsUtf8(text, codepage, &value.text);
  return value;
}

FieldValue Number(double number, int precision) {
  FieldValue value;
  value.type = ModernCellType::kNumber;
  value.number = number;
  AppendNumberText(number, precision, &value.text);
  return value;
}

constexpr char kHostSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

/// `path` with one separator, the host's: on Windows "\" in place of each "/".
std::string WithHostSeparator(std::string_view path) {
  std::string text(path);
  if (kHostSeparator != '/') std::replace(text.begin(), text.end(), '/', kHostSeparator);
  return text;
}

/// Whether the insertion carries an attribute for the column at `slot`.
bool Carried(const LineValues& values, uint16_t slot) {
  return values.present == nullptr || values.present[slot];
}

/// The value of one planned field. Host names are UTF-8 already (checked); the drawing's own
/// texts go through the code page.
FieldValue ValueOf(const PlannedField& field, const LineValues& values, Codepage codepage) {
  switch (field.source) {
    case FieldSource::kDrawingName:
      return Text(values.drawingName, Codepage::kUtf8);
    case FieldSource::kDrawingPath:
      return Text(WithHostSeparator(values.drawingPath), Codepage::kUtf8);
    case FieldSource::kBlockName:
      return Text(values.blockName, codepage);
    case FieldSource::kLayerName:
      return Text(values.layerName, codepage);
    case FieldSource::kHandle:
      return Text(values.handle, Codepage::kUtf8);
    case FieldSource::kInsertNumber:
      return Number(InsertNumberValue(*values.insert, field.slot), field.precision);
    case FieldSource::kAttributeText:
      if (!Carried(values, field.slot)) break;
      return Text(values.attributes[field.slot], codepage);
    case FieldSource::kAttributeNumber:
      if (!Carried(values, field.slot) || IsBlankValue(values.attributes[field.slot])) break;
      return Number(AttributeNumber(values.attributes[field.slot]), field.precision);
    case FieldSource::kNothing:
      break;
  }
  // LEVEL and NUMBER have no value, nor an attribute not carried, nor a blank in an N column.
  return FieldValue{};
}

/// A text or a number as one csv field; a number is never taken for a formula.
void AppendCsvValue(const ModernCell& value, const ModernLineForm& form, std::string* line) {
  if (value.type == ModernCellType::kText) {
    AppendCsvTextEscapingFormulas(value.text, form.escapeFormulas, line, form.delimiter);
  }
  if (value.type == ModernCellType::kNumber) line->append(value.text);
}

void AppendJsonValue(const ModernCell& value, std::string* line) {
  if (value.type == ModernCellType::kText) {
    AppendJsonString(value.text, line);
  } else if (value.type == ModernCellType::kNumber && std::isfinite(value.number)) {
    line->append(value.text);  // the digits AppendJsonNumber gives
  } else {
    line->append("null");  // nothing, or a number JSON has none for
  }
}

/// The cells form of a line: the number of cells, then per cell its type, the length of its
/// text, the text and, for a number, the double's bytes.
template <typename T>
void AppendRaw(T value, std::string* bytes) {
  bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool TakeRaw(std::string_view* bytes, T* value) {
  if (bytes->size() < sizeof *value) return false;
  std::memcpy(value, bytes->data(), sizeof *value);
  bytes->remove_prefix(sizeof *value);
  return true;
}

void AppendCellLine(const std::vector<FieldValue>& values, std::string* line) {
  AppendRaw(static_cast<uint32_t>(values.size()), line);
  for (const FieldValue& value : values) {
    AppendRaw(static_cast<uint8_t>(value.type), line);
    AppendRaw(static_cast<uint32_t>(value.text.size()), line);
    line->append(value.text);
    if (value.type == ModernCellType::kNumber) AppendRaw(value.number, line);
  }
}

/// Whether the field at `index` is written.
bool Shown(const ModernLineForm& form, size_t index) {
  return index >= form.fieldShown.size() || form.fieldShown[index];
}

}  // namespace

std::string CsvHeader(const ModernLineForm& form) {
  std::string header;
  bool first = true;
  for (size_t field = 0; field < form.fieldNames.size(); ++field) {
    if (!Shown(form, field)) continue;
    if (!first) header.push_back(form.delimiter);
    first = false;
    std::string name;
    AppendAsUtf8(form.fieldNames[field], form.codepage, &name);
    AppendCsvText(name, &header, form.delimiter);
  }
  header.append(kCsvLineEnd);
  return header;
}

std::string HostDrawingName(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of(kHostSeparator == '/' ? "/" : "/\\");
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

Codepage DrawingCodepageOf(const ModernLineForm& form, int16_t recorded) {
  return DrawingTextCodepage(form.drawingsOwnCodepage, form.codepage,
                             DrawingCodePageName(recorded));
}

Codepage DrawingCodepageOnce(const ModernLineForm& form, int16_t recorded, ModernLineParts* parts) {
  if (parts->form != &form) return DrawingCodepageOf(form, recorded);
  if (!parts->codepageKnown || parts->codepageRecorded != recorded) {
    parts->drawingCodepage = DrawingCodepageOf(form, recorded);
    parts->codepageRecorded = recorded;
    parts->codepageKnown = true;
  }
  return parts->drawingCodepage;
}

void AppendModernLine(const ModernLineForm& form, const ModernCell* cells, size_t count,
                      std::string* line) {
  if (form.jsonLines) line->push_back('{');
  size_t cell = 0;
  for (size_t index = 0; index < form.fieldNames.size() && cell < count; ++index) {
    if (!Shown(form, index)) continue;
    if (cell > 0) line->push_back(form.jsonLines ? ',' : form.delimiter);
    if (!form.jsonLines) {
      AppendCsvValue(cells[cell++], form, line);
      continue;
    }
    std::string key;
    AppendAsUtf8(form.fieldNames[index], form.codepage, &key);
    AppendJsonString(key, line);
    line->push_back(':');
    AppendJsonValue(cells[cell++], line);
  }
  line->append(form.jsonLines ? std::string_view("}\n") : kCsvLineEnd);
}

bool TakeCellLine(std::string_view* bytes, std::vector<ModernCell>* cells) {
  std::string_view rest = *bytes;
  uint32_t count = 0;
  if (!TakeRaw(&rest, &count)) return false;
  cells->assign(count, ModernCell{});
  for (ModernCell& cell : *cells) {
    uint8_t type = 0;
    uint32_t length = 0;
    if (!TakeRaw(&rest, &type) || !TakeRaw(&rest, &length) || rest.size() < length) return false;
    cell.type = static_cast<ModernCellType>(type);
    cell.text = rest.substr(0, length);
    rest.remove_prefix(length);
    if (cell.type == ModernCellType::kNumber && !TakeRaw(&rest, &cell.number)) return false;
  }
  *bytes = rest;
  return true;
}

namespace {

/// What a byte asks of a csv field or a JSON string: kHigh from 0x80 up (the code page turns
/// it into other bytes), kCsvQuoted for the quote and the line ends, kJsonEscaped for the quote,
/// the backslash and the control characters.
enum : uint8_t { kHigh = 1, kCsvQuoted = 2, kJsonEscaped = 4 };

constexpr auto kByteNeeds = [] {
  std::array<uint8_t, 256> needs{};
  for (int byte = 0; byte < 0x20; ++byte) needs[byte] = kJsonEscaped;
  for (int byte = 0x80; byte < 0x100; ++byte) needs[byte] = kHigh;
  needs['"'] = kCsvQuoted | kJsonEscaped;
  needs['\\'] = kJsonEscaped;
  needs['\r'] = needs['\n'] = kCsvQuoted | kJsonEscaped;
  return needs;
}();

/// Appends `bytes` at the end of `out`.
void Put(OutputBytes* out, std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(MakeRoom(out, bytes.size()), bytes.data(), bytes.size());
  out->size += bytes.size();
}

void PutChar(OutputBytes* out, char c) {
  *MakeRoom(out, 1) = c;
  ++out->size;
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Eight bytes of a text are looked at together: a byte's high bit in the words below says
// whether it is one of those asked for (exact for the word as a whole): (x - 1) & ~x has it
// for a byte 0 of x, (x - n) & ~x for one below n (up to 0x80).
constexpr uint64_t kOnes = 0x0101010101010101u, kHighBits = 0x8080808080808080u;

inline uint64_t Load8(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

inline uint64_t Load4(const char* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

/// Which bytes of `word` may need care: one from 0x80 up, the quote, and in a JSON string
/// the backslash and the control characters, in a csv field the delimiter and those below 0x0E
/// (among them the carriage return and the line feed; the others are looked at again, one by
/// one), in the high bits of the word it returns. `delimiters`: the delimiter eight times.
/// x - n has the high bit of the lowest byte of x below n (up to 0x80), and none below it but
/// of a byte from 0x80 + n up, whose high bit the word has too: their union with the word tells
/// whether there is any such byte, if not which.
inline uint64_t WordCare(uint64_t word, bool json, uint64_t delimiters) {
  const uint64_t quotes = (word ^ (kOnes * '"')) - kOnes;
  const uint64_t others = (word ^ (json ? kOnes * '\\' : delimiters)) - kOnes;
  const uint64_t below = word - kOnes * (json ? 0x20 : 0x0E);
  return word | below | quotes | others;
}

/// Whether any byte of `text` needs care, eight at a time: a text shorter than eight is read
/// as words that overlap, or with `pad`'s bytes beside its own.
inline bool NeedsCare(std::string_view text, bool json, uint64_t delimiters, uint64_t pad) {
  const char* const p = text.data();
  const size_t n = text.size();
  uint64_t care;
  if (n >= 8) {
    care = WordCare(Load8(p), json, delimiters) | WordCare(Load8(p + n - 8), json, delimiters);
    for (size_t i = 8; i + 8 < n; i += 8) care |= WordCare(Load8(p + i), json, delimiters);
  } else if (n >= 4) {
    care = WordCare(Load4(p) | Load4(p + n - 4) << 32, json, delimiters);
  } else if (n > 0) {
    care = WordCare((pad & ~uint64_t{0xFFFFFF}) | static_cast<uint8_t>(p[0]) |
                        uint64_t{static_cast<uint8_t>(p[n / 2])} << 8 |
                        uint64_t{static_cast<uint8_t>(p[n - 1])} << 16,
                    json, delimiters);
  } else {
    return false;
  }
  return (care & kHighBits) != 0;
}

/// The character a csv field begins with once in UTF-8, when it is below 0x80; else 0x80.
char32_t FirstCharacter(std::string_view text, const char32_t* high) {
  if (text.empty()) return 0x80;
  const auto byte = static_cast<uint8_t>(text[0]);
  if (byte < 0x80) return byte;
  return high != nullptr && high[byte - 0x80] < 0x80 ? high[byte - 0x80] : 0x80;
}

/// Whether a csv field of `text` is quoted: its UTF-8 holds the delimiter, a quote, a carriage
/// return or a line feed (a byte from 0x80 up becomes one only through a page that says so).
bool CsvQuoted(std::string_view text, const char32_t* high, char delimiter) {
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x80) {
      if (high == nullptr || high[byte - 0x80] >= 0x80) continue;
      byte = static_cast<uint8_t>(high[byte - 0x80]);
    }
    if ((kByteNeeds[byte] & kCsvQuoted) != 0 || byte == static_cast<uint8_t>(delimiter))
      return true;
  }
  return false;
}

/// Writes the character `byte` (below 0x80) of a JSON string, escaped when it must be.
char* PutJsonCharacter(char* at, uint8_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  if ((kByteNeeds[byte] & kJsonEscaped) == 0) {
    *at++ = static_cast<char>(byte);
    return at;
  }
  *at++ = '\\';
  switch (byte) {
    case '"':
    case '\\':
      *at++ = static_cast<char>(byte);
      return at;
    case '\n':
      *at++ = 'n';
      return at;
    case '\r':
      *at++ = 'r';
      return at;
    case '\t':
      *at++ = 't';
      return at;
    default:
      std::memcpy(at, "u00", 3);
      at[3] = kHex[byte >> 4];
      at[4] = kHex[byte & 15];
      return at + 5;
  }
}

/// A text that needs care, as a csv field or JSON string, written straight into `out`: the
/// runs of bytes that need nothing copied whole, each other byte turned into UTF-8 through the
/// code page and escaped or quoted, as AppendAsUtf8 and then AppendJsonString or
/// AppendCsvTextEscapingFormulas would have it.
[[gnu::noinline]] void PutCarefully(OutputBytes* out, std::string_view text, Codepage codepage,
                                    const ModernLineForm& form) {
  const bool json = form.jsonLines;
  if (!json && static_cast<uint8_t>(form.delimiter) >= 0x80) {
    // A delimiter from 0x80 up may stand inside a character's UTF-8: through a copy.
    std::string utf8, field;
    AppendAsUtf8(text, codepage, &utf8);
    AppendCsvTextEscapingFormulas(utf8, form.escapeFormulas, &field, form.delimiter);
    Put(out, field);
    return;
  }
  const char32_t* const high = HighHalfCharacters(codepage);
  // Each byte gives at most six: a \u escape, or up to four of UTF-8.
  char* const begin = MakeRoom(out, 6 * text.size() + 8);
  char* at = begin;
  bool quoted = true;
  if (json) {
    *at++ = '"';
  } else {
    quoted = CsvQuoted(text, high, form.delimiter);
    if (quoted) *at++ = '"';
    const char32_t first = FirstCharacter(text, high);
    const char firstByte = static_cast<char>(first);
    if (form.escapeFormulas && first < 0x80 && MayRunAsFormula(std::string_view(&firstByte, 1)))
      *at++ = '\'';
  }
  const uint8_t stops = json ? (kHigh | kJsonEscaped) : (kHigh | kCsvQuoted);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (p < end && (kByteNeeds[static_cast<uint8_t>(*p)] & stops) == 0) ++p;
    at = CopyBytes(at, run, static_cast<size_t>(p - run));
    if (p == end) break;
    auto byte = static_cast<uint8_t>(*p);
    if (byte >= 0x80) {
      char32_t c = kReplacementCharacter;
      if (high == nullptr) {
        const size_t length =
            ValidUtf8SequenceLength(std::string_view(p, static_cast<size_t>(end - p)));
        if (length > 0) {
          at = CopyBytes(at, p, length);
          p += length;
          continue;
        }
      } else {
        c = high[byte - 0x80];
      }
      ++p;
      if (c >= 0x80) {
        at += PutUtf8(c, at);
        continue;
      }
      byte = static_cast<uint8_t>(c);  // a character below 0x80: as such a byte
    } else {
      ++p;
    }
    if (json) {
      at = PutJsonCharacter(at, byte);
    } else {
      if (byte == '"') *at++ = '"';
      *at++ = static_cast<char>(byte);
    }
  }
  if (quoted) *at++ = '"';
  out->size += static_cast<size_t>(at - begin);
}

/// A text of the drawing (in `codepage`) or of the host (kUtf8) as a csv field or a JSON
/// string, after `before`. A text of bytes that need no care goes straight into `out` as it is,
/// quoted or with an apostrophe before it; any other is written byte by byte where it must be.
[[gnu::always_inline]] inline void PutText(OutputBytes* out, std::string_view before,
                                           std::string_view text, Codepage codepage,
                                           const ModernLineForm& form, uint64_t pad) {
  const bool json = form.jsonLines;
  if (NeedsCare(text, json, kOnes * static_cast<uint8_t>(form.delimiter), pad)) {
    Put(out, before);
    PutCarefully(out, text, codepage, form);
    return;
  }
  char* at =
      CopyBytes(MakeRoom(out, before.size() + text.size() + 2), before.data(), before.size());
  if (json) {
    *at++ = '"';
    at = CopyBytes(at, text.data(), text.size());
    *at++ = '"';
  } else {
    if (form.escapeFormulas && MayRunAsFormula(text)) *at++ = '\'';
    at = CopyBytes(at, text.data(), text.size());
  }
  out->size = static_cast<size_t>(at - out->data.get());
}

/// The pad of NeedsCare for `form`: a byte that needs no care in it.
uint64_t PadOf(const ModernLineForm& form) {
  return kOnes * (!form.jsonLines && form.delimiter == 'a' ? 'b' : 'a');
}

/// Where a line is written in `out`: the end of its bytes and of the room for them, held
/// apart from `out` while the line is written and put back before anything else writes there.
struct LineCursor {
  OutputBytes* out;
  char* at = nullptr;
  char* limit = nullptr;

  explicit LineCursor(OutputBytes* bytes) : out(bytes) { Load(); }
  void Load() {
    char* const data = out->data.get();
    at = data == nullptr ? nullptr : data + out->size;
    limit = data == nullptr ? nullptr : data + out->capacity;
  }
  void Store() const {
    if (out->data != nullptr) out->size = static_cast<size_t>(at - out->data.get());
  }
  /// Room for `count` more bytes at `at`.
  void Reserve(size_t count) {
    if (static_cast<size_t>(limit - at) >= count) return;
    Store();
    MakeRoom(out, count);
    Load();
  }
};

/// JSON null, for a field with no value or a number JSON has none for.
inline void PutNull(LineCursor* line) {
  std::memcpy(line->at, "null", 4);
  line->at += 4;
}

/// What the writing of one line in csv or jsonl (kJson) reads again and again, held in locals:
/// the bytes written through `line` may alias anything a pointer reaches.
struct TextForm {
  const ModernLineForm* form;
  bool escapeFormulas;  // csv only
  uint64_t delimiters;  // the delimiter eight times
  uint64_t pad;
  size_t room;  // the room the rest of the line needs besides its texts
};

/// Copies `text` to `to` as it is, in the words NeedsCare reads, and says as NeedsCare does
/// whether any byte of it needs care: then the copy is to be written over. Nothing is written
/// beyond the text.
template <bool kJson>
[[gnu::always_inline]] inline bool CopyUnlessCare(char* to, std::string_view text,
                                                  uint64_t delimiters, uint64_t pad) {
  const char* const p = text.data();
  const size_t n = text.size();
  uint64_t care;
  if (n >= 8) {
    const uint64_t head = Load8(p), tail = Load8(p + n - 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
    care = WordCare(head, kJson, delimiters) | WordCare(tail, kJson, delimiters);
    for (size_t i = 8; i + 8 < n; i += 8) {
      const uint64_t word = Load8(p + i);
      std::memcpy(to + i, &word, 8);
      care |= WordCare(word, kJson, delimiters);
    }
  } else if (n >= 4) {
    const uint64_t head = Load4(p), tail = Load4(p + n - 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
    care = WordCare(head | tail << 32, kJson, delimiters);
  } else if (n > 0) {
    const auto first = static_cast<uint8_t>(p[0]), middle = static_cast<uint8_t>(p[n / 2]),
               last = static_cast<uint8_t>(p[n - 1]);
    to[0] = static_cast<char>(first);
    to[n / 2] = static_cast<char>(middle);
    to[n - 1] = static_cast<char>(last);
    care =
        WordCare((pad & ~uint64_t{0xFFFFFF}) | first | uint64_t{middle} << 8 | uint64_t{last} << 16,
                 kJson, delimiters);
  } else {
    return false;
  }
  return (care & kHighBits) != 0;
}

/// A text as a csv field or a JSON string (whose opening quote the step's run has written): one
/// of bytes that need no care straight, with its closing quote or with an apostrophe before it;
/// any other byte by byte where it must be. The room for the rest of the line is there again
/// after it.
template <bool kJson>
[[gnu::always_inline]] inline void PutLineText(LineCursor* line, std::string_view text,
                                               Codepage codepage, const TextForm& form) {
  // A text, its quote or apostrophe within a number's room fits in the room made for its step.
  if (text.size() > kNumberTextSize - 2) line->Reserve(text.size() + 2 + form.room);
  char* at = line->at;
  if (!kJson && form.escapeFormulas && MayRunAsFormula(text)) *at++ = '\'';
  if (CopyUnlessCare<kJson>(at, text, form.delimiters, form.pad)) {
    if (kJson) --line->at;  // PutCarefully writes the quote
    line->Store();
    PutCarefully(line->out, text, codepage, *form.form);
    line->Load();
    line->Reserve(form.room);
    return;
  }
  at += text.size();
  if (kJson) *at++ = '"';
  line->at = at;
}

/// A number as written: JSON null for one JSON has none for.
template <bool kJson>
[[gnu::always_inline]] inline void PutLineNumber(LineCursor* line, double number,
                                                 const ModernLineParts::Step& step) {
  if (kJson && !std::isfinite(number)) {
    PutNull(line);
  } else {
    line->at += step.format(number, line->at);
  }
}

/// WriteModernLine in csv or in jsonl (kJson). The room of the line's fixed bytes and numbers
/// is made once; each text makes room for itself and that again.
template <bool kJson>
bool WriteModernLineAs(const ModernLineParts& parts, Codepage codepage, const LineValues& values,
                       OutputBytes* out) {
  using Kind = ModernLineParts::Kind;
  const TextForm form{parts.form, !kJson && parts.form->escapeFormulas,
                      kOnes * static_cast<uint8_t>(parts.form->delimiter), parts.pad, parts.room};
  const std::string_view* const attributes = values.attributes;
  const bool* const present = values.present;
  LineCursor line(out);
  line.Reserve(form.room);
  bool plainNumbers = true;
  const ModernLineParts::Step* const end = parts.steps.data() + parts.steps.size();
  for (const ModernLineParts::Step* step = parts.steps.data(); step != end; ++step) {
    std::memcpy(line.at, step->run, sizeof step->run);
    line.at += step->runLength;
    const uint32_t slot = step->slot;
    switch (step->kind) {
      case Kind::kRun:
        break;
      case Kind::kDrawingName:
        PutLineText<kJson>(&line, values.drawingName, Codepage::kUtf8, form);
        break;
      case Kind::kDrawingPath:
        PutLineText<kJson>(&line, values.drawingPath, Codepage::kUtf8, form);
        break;
      case Kind::kBlockName:
        PutLineText<kJson>(&line, values.blockName, codepage, form);
        break;
      case Kind::kLayerName:
        PutLineText<kJson>(&line, values.layerName, codepage, form);
        break;
      case Kind::kHandle:
        PutLineText<kJson>(&line, values.handle, Codepage::kUtf8, form);
        break;
      case Kind::kHostPath:
        PutLineText<kJson>(&line, WithHostSeparator(values.drawingPath), Codepage::kUtf8, form);
        break;
      case Kind::kAttributeText:
        if (present == nullptr || present[slot]) {
          PutLineText<kJson>(&line, attributes[slot], codepage, form);
        } else if (kJson) {
          --line.at;  // over the opening quote
          PutNull(&line);
        }
        break;
      case Kind::kInsertNumber:
        PutLineNumber<kJson>(&line, InsertNumberAt(*values.insert, slot), *step);
        break;
      case Kind::kAttributeNumber: {
        const std::string_view text = attributes[slot];
        if ((present != nullptr && !present[slot]) || IsBlankText(text)) {
          if (kJson) PutNull(&line);  // an attribute not carried or a blank has no number
          break;
        }
        PlainNumber plain;
        if (TakePlainNumber(text, step->precision, &plain)) {
          line.at += PutPlainNumber(plain, step->precision, line.at);
          break;
        }
        plainNumbers = false;
        PutLineNumber<kJson>(&line, AttributeNumber(text), *step);
        break;
      }
      case Kind::kNothing:
        if (kJson) PutNull(&line);
        break;
      default:
        __builtin_unreachable();
    }
  }
  std::memcpy(line.at, parts.lineEnd, sizeof parts.lineEnd);
  line.at += parts.lineEndLength;
  line.Store();
  return plainNumbers;
}

/// Where the value of a written field of `source` comes from, and its slot.
ModernLineParts::Kind KindOf(FieldSource source, uint32_t* slot) {
  using Kind = ModernLineParts::Kind;
  switch (source) {
    case FieldSource::kDrawingPath:
      return kHostSeparator != '/' ? Kind::kHostPath : Kind::kDrawingPath;
    case FieldSource::kDrawingName:
      return Kind::kDrawingName;
    case FieldSource::kBlockName:
      return Kind::kBlockName;
    case FieldSource::kLayerName:
      return Kind::kLayerName;
    case FieldSource::kHandle:
      return Kind::kHandle;
    case FieldSource::kAttributeText:
      return Kind::kAttributeText;
    case FieldSource::kInsertNumber:
      *slot = InsertNumberOffset(static_cast<uint16_t>(*slot));
      return Kind::kInsertNumber;
    case FieldSource::kAttributeNumber:
      return Kind::kAttributeNumber;
    case FieldSource::kNothing:
      break;
  }
  return Kind::kNothing;
}

/// Whether a field of `kind` writes a text, which a JSON string quotes.
bool WritesText(ModernLineParts::Kind kind) {
  using Kind = ModernLineParts::Kind;
  return kind == Kind::kDrawingName || kind == Kind::kDrawingPath || kind == Kind::kBlockName ||
         kind == Kind::kLayerName || kind == Kind::kHandle || kind == Kind::kHostPath ||
         kind == Kind::kAttributeText;
}

}  // namespace

void MakeModernLineParts(const LinePlan& plan, const ModernLineForm& form, ModernLineParts* parts) {
  using Step = ModernLineParts::Step;
  parts->form = nullptr;
  parts->codepageKnown = false;
  parts->steps.clear();
  parts->pad = PadOf(form);
  // A field beyond the names (none in a run's form) ends the line, as AppendModernLine has it.
  const size_t count = std::min(plan.fields.size(), form.fieldNames.size());
  bool first = true;
  size_t room = 0;
  for (size_t index = 0; index < count; ++index) {
    if (!Shown(form, index)) continue;
    const PlannedField& field = plan.fields[index];
    Step step;
    step.slot = field.slot;
    step.kind = KindOf(field.source, &step.slot);
    step.precision = static_cast<uint8_t>(std::clamp<int>(field.precision, 0, 10));
    step.format = FixedFormatterFor(step.precision);
    OutputBytes bytes;
    if (form.jsonLines && first) PutChar(&bytes, '{');
    if (!first) PutChar(&bytes, form.jsonLines ? ',' : form.delimiter);
    first = false;
    if (form.jsonLines) {
      PutText(&bytes, {}, form.fieldNames[index], form.codepage, form, parts->pad);
      PutChar(&bytes, ':');
      if (WritesText(step.kind)) PutChar(&bytes, '"');
    }
    // The bytes before the value, in pieces of a run's size at most.
    std::string_view before(bytes.data.get(), bytes.size);
    while (before.size() > sizeof step.run) {
      Step piece;
      piece.kind = ModernLineParts::Kind::kRun;
      piece.runLength = sizeof piece.run;
      std::memcpy(piece.run, before.data(), sizeof piece.run);
      before.remove_prefix(sizeof piece.run);
      room += sizeof piece.run;
      parts->steps.push_back(piece);
    }
    if (!before.empty()) std::memcpy(step.run, before.data(), before.size());
    step.runLength = static_cast<uint8_t>(before.size());
    // The run (a copy of its size), then a number or JSON null.
    room += sizeof step.run + kNumberTextSize;
    parts->steps.push_back(step);
  }
  const std::string_view end =
      form.jsonLines ? (first ? std::string_view("{}\n") : std::string_view("}\n")) : kCsvLineEnd;
  std::memcpy(parts->lineEnd, end.data(), end.size());
  parts->lineEndLength = static_cast<uint8_t>(end.size());
  parts->room = room + sizeof parts->lineEnd;
  parts->form = &form;
  parts->plan = &plan;
}

bool WriteModernLine(const ModernLineParts& parts, Codepage codepage, const LineValues& values,
                     OutputBytes* out) {
  if (parts.form->jsonLines) return WriteModernLineAs<true>(parts, codepage, values, out);
  return WriteModernLineAs<false>(parts, codepage, values, out);
}

void WriteModernLine(const LinePlan& plan, const ModernLineForm& form, Codepage codepage,
                     const LineValues& values, OutputBytes* out) {
  if (form.cells) {
    std::vector<FieldValue> fields;
    fields.reserve(plan.fields.size());
    for (size_t index = 0; index < plan.fields.size(); ++index) {
      if (Shown(form, index)) fields.push_back(ValueOf(plan.fields[index], values, codepage));
    }
    std::string line;
    AppendCellLine(fields, &line);
    Put(out, line);
    return;
  }
  ModernLineParts parts;
  MakeModernLineParts(plan, form, &parts);
  WriteModernLine(parts, codepage, values, out);
}
