#pragma once
// TAGSIFT as a library: read a template from text, extract the attributes of the block
// insertions of DWG drawings (AC1002 to AC1009) from host paths or from bytes in memory into a
// sink of the caller's, take the tag inventory of an archive and make a starter template of it.
// This is what the modern command line does, without its screen: every outcome comes back as a
// value (a Status, a drawing's report, a warning) and the process goes on, whatever the template
// or the drawings hold.
//
// Threads. Any thread may call any function here, at any time, and calls on several threads run
// at the same time: each run keeps its state to itself, and shares only the immutable values it
// is given (a sink's own methods may call the library too). Extract reads the drawings with
// Settings::jobs threads of its own; the sink is called on the calling thread only, one call at a
// time, in the order of the drawings. Template, TagInventory and the formatters are immutable
// values: they may be shared by threads and used at the same time.
//
// Nothing here writes to the screen, ends the process or touches a signal handler.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tagsift {

/// How serious an outcome is.
enum class Severity {
  kOk,     // done as asked
  kWarn,   // done, but not everything was: a line ignored, a drawing skipped, no line written
  kFatal,  // not done: nothing usable came of the call
};

/// What an outcome is about.
enum class StatusCode {
  kOk,
  kTemplateLine,    // warn: a template line adds nothing and is ignored (`line` says which)
  kNoColumn,        // fatal: the template names no attribute tag, so no line could be written
  kSetting,         // fatal: a setting cannot be used (an unknown code page, say)
  kPath,            // warn: a path does not exist, holds no drawing, or a folder cannot be read
  kDrawingSkipped,  // warn: a drawing was skipped or is damaged (its DrawingReport says how)
  kTagUnmatched,    // warn: a template tag matched no attribute in any drawing (`line` set)
  kNoLine,          // warn: no insertion gave a line (or, for the inventory, no tag was found)
  kTagLeftOut,      // warn: a tag that no template line can name was left out of a template
  kCodepage,        // warn: a drawing records a code page this host does not convert
  kNotANumber,      // warn: a value of an N column is no number; written as the classic line
                    // reads it, and said with the value
  kOutOfMemory,     // fatal: memory ran out
  kThreads,         // fatal: the threads that read the drawings could not be started
  kStopped,         // fatal: the sink asked the run to stop
  kValueCut,        // warn: a value longer than an xlsx cell holds was cut to fit (XlsxSink)
  kOutput,          // fatal: Settings::output is one of the drawings found; the run ends there
  kTemplateFile,    // fatal: a template file cannot be opened (ReadTemplateFile)
  kNextSheet,       // ok: an xlsx table has more rows than a sheet holds; those after go on
                    // the next sheet (XlsxSink)
};

/// An outcome: its code, its severity and the text a front end shows for it (one line, without
/// "tagsift: " before it or a line end after it).
struct Status {
  StatusCode code = StatusCode::kOk;
  Severity severity = Severity::kOk;
  std::string text;
  int line = 0;  // the template line it is about; 0 when none

  bool ok() const { return severity == Severity::kOk; }
  bool fatal() const { return severity == Severity::kFatal; }
};

/// The names of codes, severities and drawing states, as the bindings show them: "ok",
/// "templateLine", "noColumn", ... ("warn", "fatal"; "read", "damaged", "skipped"), each its
/// enumerator without the k and with a small first letter.
const char* Name(StatusCode code);
const char* Name(Severity severity);

/// `text` as the command line shows it on a terminal: a control character (C0, DEL, C1), a byte
/// that is not part of UTF-8 and a character that turns the direction of the text each written
/// as \xHH for each of its bytes; everything else as it is.
std::string ShownText(std::string_view text);

/// How a template column is written.
enum class ColumnType {
  kText,    // C: a text
  kNumber,  // N: a number with `precision` decimal places
};

/// One column of the extract: one line of the template.
struct Column {
  std::string name;  // the csv header's name and the JSON key: "BL:NAME", or the tag as written
  ColumnType type = ColumnType::kText;
  int precision = 0;       // kNumber: decimal places, 0 to 10
  int width = 0;           // the width the template gives (for the fixed columns of sdf)
  bool attribute = false;  // an attribute tag's column; else a block field (BL:...)
  int line = 0;            // its line in the template
};

/// A template read from text: immutable, cheap to copy, shareable between threads.
class Template {
 public:
  /// The columns, in the template's order, as the csv header and the JSON objects have them;
  /// their names are unique (a tag given twice fills its first column only).
  const std::vector<Column>& columns() const;
  /// The lines that added nothing, each a warning with its line number.
  const std::vector<Status>& warnings() const;

  struct Parts;  // the library's own
  const Parts& parts() const;

 private:
  friend Status ReadTemplate(std::string_view text, Template* result);
  friend Status ReadTemplateFile(const std::string& path, Template* result,
                                 const struct TemplateOptions& options);
  std::shared_ptr<const Parts> parts_;
};

/// How a template is read.
struct TemplateOptions {
  // C:DELIM and C:QUOTE lines set the delimiter and the quote of the cdf lines (for the sdf and
  // cdf forms, as the command line reads a template for them); else they are warnings
  bool classicSettings = false;
};

/// Reads a template from `text`: lines as a template file holds them (LF or CR LF), in the field
/// language of the modern command line (BL:DWGNAME, BL:NAME, ..., BL:PATH; TAG Nwwwppp or
/// Cwww000). Lines that add nothing are warnings in result->warnings(). Fatal when no line names
/// an attribute tag (kNoColumn; its text then also says what was wrong with the first ignored
/// line, and `line` names it) or memory runs out; *result is then left as it was.
Status ReadTemplate(std::string_view text, Template* result);

/// Reads the template file at the host path `path` as the command line reads it. Fatal
/// kTemplateFile when it cannot be opened ("cannot open template PATH: why"); kNoColumn as
/// ReadTemplate, but *result then holds what was read (no column, the warnings), so that they
/// can be shown.
Status ReadTemplateFile(const std::string& path, Template* result,
                        const TemplateOptions& options = {});

/// The names of the template's columns as the csv header of a run in `codepage` (as
/// Settings::codepage) writes them: the template's bytes read in that page ("auto": cp850).
std::vector<std::string> ColumnNames(const Template& tmpl, const std::string& codepage);

/// How a run reads the drawings.
struct Settings {
  int jobs = 0;  // drawings read at once; 0: TAGSIFT_JOBS, else the processors; 1: no thread
  // How drawing texts become UTF-8: "auto", the page each drawing records (cp850 for one that
  // records none), or a page for every drawing: cp850, cp437, cp1252, cp852, ... (--codepage)
  std::string codepage = "auto";
  bool bak = false;  // folders give their .bak copies too (--bak)
  // A host path the caller writes the run's output to ("": none). When the search finds that
  // very file among the drawings, it is not read: the run ends there, fatal (kOutput, "the
  // output PATH is the drawing DRAWING"), after the drawings found before it.
  std::string output;
};

/// One drawing to read: a host path (a file, read whatever its name, or a folder searched with its
/// subfolders as the command line searches it), or bytes in memory going by a name.
struct Source {
  std::string name;  // the host path; for bytes, the name BL:PATH, BL:DWGNAME and reports show
  bool inMemory = false;
  std::span<const std::byte> bytes;  // inMemory: the caller's, unchanged until the call returns

  static Source Path(std::string path);
  static Source Bytes(std::string name, std::span<const std::byte> bytes);
  static Source Bytes(std::string name, std::string_view bytes);
};

/// One field of an extract line.
enum class CellType {
  kAbsent,  // no value (LEVEL, NUMBER, ...)
  kText,    // `text`, UTF-8
  kNumber,  // `number`; `text` holds it as the extract writes it, with the column's decimals
};

struct Cell {
  CellType type = CellType::kAbsent;
  std::string_view text;  // valid during the sink's call only
  double number = 0;
};

/// How a drawing's reading ended.
enum class DrawingState {
  kRead,     // read to its end
  kDamaged,  // damaged: the lines before the damage were delivered
  kSkipped,  // not read: it cannot be opened, is of another version, ...
};

const char* Name(DrawingState state);

/// The report of one drawing, after its lines.
struct DrawingReport {
  std::string path;  // as found, or the name of bytes in memory
  DrawingState state = DrawingState::kRead;
  std::string reason;  // kDamaged: where; kSkipped: why; "" for kRead
  std::string text;    // what the command line says of it ("" for a drawing read whole); as
                       // every text here, its names as they are: a front end that shows it on
                       // a terminal escapes their control characters
  uint64_t lines = 0;  // lines delivered (for the inventory, insertions with attributes)
};

/// The counts of a run, as the summary line shows them.
struct Summary {
  uint64_t found = 0;  // drawings the sources gave
  uint64_t done = 0;   // drawings read or skipped
  uint64_t lines = 0;  // extract lines, or insertions with attributes for the inventory
  bool countsInsertions = false;
  uint64_t damaged = 0;
  uint64_t unreadable = 0;
  uint64_t otherVersion = 0;
  uint64_t notDrawing = 0;  // empty files, and files that are no drawing at all
  double seconds = 0;
  bool pathMissing = false;  // a host path does not exist (a typing error, most likely)
};

/// The command line's summary line: "1,204 drawings, 3,918 lines, 2 damaged, 0.41 s".
std::string SummaryText(const Summary& summary);

/// What a run hands back, implemented by the caller. Each method returns false to stop the run
/// (Extract then returns kStopped); every method has a default that takes the call and goes on.
class Sink {
 public:
  virtual ~Sink() = default;
  /// While the host paths are searched, at each drawing found and now and then between: the
  /// drawings found so far and the folder being searched (for a progress line).
  virtual bool Searching(uint64_t found, const std::string& folder);
  /// Once: how many drawings the sources gave. Host paths are searched while the drawings are
  /// read, so with a path among the sources it comes when the search has ended, after the report
  /// of the last drawing found (and before the warnings of the run's end); with bytes in memory
  /// alone it comes first.
  virtual bool Found(uint64_t drawings);
  /// One extract line: one cell per template column, in order.
  virtual bool Line(std::span<const Cell> cells);
  /// Whole lines as bytes, line ends included, when Extract is asked for a form of bytes
  /// (LineOutput): one call per batch of lines (up to about a megabyte), in order.
  virtual bool Lines(std::string_view bytes);
  /// One drawing, after its lines.
  virtual bool Drawing(const DrawingReport& report);
  /// A warning, where the command line would say it (a path without drawings, a tag that
  /// matched nothing, ...), or a note of severity kOk that it says as such (kNextSheet).
  virtual bool Warning(const Status& warning);
};

/// The form in which Extract hands over the lines.
enum class LineForm {
  kCells,  // Sink::Line, one cell per column
  kSdf,    // Sink::Lines: fixed columns as the template's widths say, CR LF
  kCdf,    // Sink::Lines: comma-delimited, texts quoted (the template's C:DELIM, C:QUOTE), CR LF
  kCsv,    // Sink::Lines: the csv the command line writes, CR LF
  kJsonl,  // Sink::Lines: one JSON object per line, LF
};

/// The lines' form for Extract. The bytes are those `tagsift -f FORM` writes after its header
/// (for csv, Formatter::Csv(...).Header() gives the byte order mark and the header line). The
/// library's threads write them, and hand them over in order: no cell is made on the way.
struct LineOutput {
  LineForm form = LineForm::kCells;
  char delimiter = ',';         // kCsv: between fields
  bool escapeFormulas = false;  // kCsv: as FormatOptions::escapeFormulas
};

/// Reads the drawings of `sources` in order and hands every line, report and warning to `sink`.
/// Ok when every drawing was read; kWarn when it completed but a drawing was skipped or damaged
/// (one that memory ran out for is either, and the run goes on), a path gave no drawing, or no
/// line came of it; fatal when nothing could be read (settings, memory, threads, the output among
/// the drawings) or the sink stopped it. `summary`, when given, gets the counts.
Status Extract(const Template& tmpl, std::span<const Source> sources, const Settings& settings,
               Sink& sink, Summary* summary = nullptr);

/// Extract, the lines in the form `lines` says.
Status Extract(const Template& tmpl, std::span<const Source> sources, const Settings& settings,
               const LineOutput& lines, Sink& sink, Summary* summary = nullptr);

/// The csv and jsonl forms of the command line.
struct FormatOptions {
  char delimiter = ',';  // csv: between fields (--delimiter)
  // csv: the UTF-8 byte order mark first (--bom; the command line's default puts it before the
  // header of a file it names with -o, and nowhere else)
  bool bom = true;
  bool header = true;  // csv: the line of column names first (--no-header: false)
  // csv: a text a spreadsheet would take for a formula (=, +, -, @, tab, CR first) written with
  // an apostrophe before it (--escape-formulas)
  bool escapeFormulas = false;
  std::string codepage = "auto";  // for the column names, as Settings::codepage
};

/// Turns cells into the bytes the command line writes: a Formatter for csv or for jsonl, made
/// once for a template and used for every line.
class Formatter {
 public:
  static Formatter Csv(const Template& tmpl, const FormatOptions& options = {});
  static Formatter Jsonl(const Template& tmpl, const FormatOptions& options = {});

  /// What comes before the first line: for csv the byte order mark and the header as the
  /// options say; "" for jsonl.
  std::string Header() const;
  /// Appends one line with its line end (CR LF for csv, LF for jsonl).
  void AppendLine(std::span<const Cell> cells, std::string* out) const;

  struct Parts;  // the library's own

 private:
  std::shared_ptr<const Parts> parts_;
};

/// A sink that writes the lines through a Formatter to `write` (the header first, at Found or
/// before the first line, whichever comes first);
/// `write` returns false to stop the run. The rest goes on to `next`, when given.
class FormattingSink : public Sink {
 public:
  using Writer = std::function<bool(std::string_view bytes)>;
  FormattingSink(Formatter formatter, Writer write, Sink* next = nullptr);

  bool Found(uint64_t drawings) override;
  bool Line(std::span<const Cell> cells) override;
  bool Drawing(const DrawingReport& report) override;
  bool Warning(const Status& warning) override;

 private:
  bool WriteHeader();

  Formatter formatter_;
  Writer write_;
  Sink* next_;
  std::string line_;
  bool headerWritten_ = false;
};

/// One row of the tag inventory.
struct InventoryRow {
  std::string block;  // UTF-8, as BL:NAME writes it
  std::string tag;    // upper-cased, as tags are matched
  uint64_t insertions = 0;
  uint64_t drawings = 0;
  uint64_t width = 0;    // the longest value, in characters
  bool numeric = false;  // every value that is not blank is written unchanged by an N column
  std::string sample;    // the first value that is not blank
};

/// The forms of the inventory the command line writes.
enum class InventoryForm { kTable, kCsv, kJsonl };

struct StarterCounts;

/// The tag inventory of an archive: immutable, cheap to copy.
class TagInventory {
 public:
  /// Sorted by block name, each block's tags in the order they first appear.
  const std::vector<InventoryRow>& rows() const;
  /// The bytes `tagsift --tags -f FORM -o FILE` writes; of the options, csv takes `bom` (false:
  /// as on standard output) and `escapeFormulas`.
  std::string Text(InventoryForm form, const FormatOptions& options = {}) const;
  /// The inventory of the blocks named in `blocks` (any letter case, UTF-8) only; each name no
  /// block with attributes has goes into `unmatched`, when given.
  TagInventory OfBlocks(const std::vector<std::string>& blocks,
                        std::vector<std::string>* unmatched = nullptr) const;

  struct Parts;  // the library's own

 private:
  friend Status Inventory(std::span<const Source>, const Settings&, TagInventory*, Sink*, Summary*);
  friend std::string StarterTemplate(const TagInventory&, const std::vector<std::string>&,
                                     std::vector<Status>*, StarterCounts*);
  std::shared_ptr<const Parts> parts_;
};

/// Reads the drawings of `sources` as Extract does and takes the tags of their insertions into
/// *result. The reports and warnings go to `sink` when given (its Line is never called).
/// Statuses as Extract's; kNoLine as a warning when no insertion has an attribute.
Status Inventory(std::span<const Source> sources, const Settings& settings, TagInventory* result,
                 Sink* sink = nullptr, Summary* summary = nullptr);

/// What a starter template holds: its blocks, the tag columns and how many of them are numbers.
struct StarterCounts {
  uint64_t blocks = 0;
  uint64_t tags = 0;
  uint64_t numericTags = 0;
};

/// The starter template `tagsift --tags --starter-template` writes for `inventory`, of the
/// blocks named in `blocks` only (any letter case) when it names any; "" when there is no tag.
/// Tags that no template line can name are left out, each a kTagLeftOut in `warnings`.
std::string StarterTemplate(const TagInventory& inventory,
                            const std::vector<std::string>& blocks = {},
                            std::vector<Status>* warnings = nullptr,
                            StarterCounts* counts = nullptr);

/// The library's version, as `tagsift --version` shows it.
const char* Version();

}  // namespace tagsift
