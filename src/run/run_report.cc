// The progress line of the modern command line.
#include "run/run_report.h"

#include <cstdint>
#include <cstdio>

#include "host/console_text.h"
#include "host/error_terminal.h"

namespace {

constexpr auto kRefreshInterval = std::chrono::milliseconds(100);

/// The columns a shown character takes on a terminal: two for the wide ones of East Asian
/// scripts and the emoji, none for combining marks and joiners, one for the rest.
int ColumnsOf(uint32_t code) {
  struct Range {
    uint32_t first, last;
  };
  static constexpr Range kNone[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD},
                                    {0x0610, 0x061A}, {0x064B, 0x065F}, {0x200B, 0x200D},
                                    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}};
  static constexpr Range kTwo[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
                                   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
                                   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
                                   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                                   {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
  for (const Range& range : kNone) {
    if (code >= range.first && code <= range.last) return 0;
  }
  for (const Range& range : kTwo) {
    if (code >= range.first && code <= range.last) return 2;
  }
  return 1;
}

/// The columns the shown text `text` (well-formed UTF-8 without controls) takes.
size_t ColumnCount(const std::string& text) {
  size_t columns = 0;
  for (size_t at = 0; at < text.size();) {
    const Utf8Character c = DecodeUtf8At(text, at);
    columns += static_cast<size_t>(ColumnsOf(c.code));
    at += c.bytes;
  }
  return columns;
}

/// The end of the shown text `text` that takes at most `columns` columns.
std::string LastColumns(const std::string& text, size_t columns) {
  size_t at = text.size();
  size_t taken = 0;
  while (at > 0) {
    size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const size_t width = static_cast<size_t>(ColumnsOf(DecodeUtf8At(text, start).code));
    if (taken + width > columns) break;
    taken += width;
    at = start;
  }
  return text.substr(at);
}

/// The lines counted, or the insertions for the tag inventory.
std::string CountedLines(const RunCounts& counts) {
  return counts.countsInsertions ? Counted(counts.lines, "insertion", "insertions")
                                 : Counted(counts.lines, "line", "lines");
}

/// `counted` (ASCII), then ": " and as much of the end of `path` as fits `columns` - 1 columns.
std::string WithPath(const std::string& counted, const std::string& path, int columns) {
  const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  if (counted.size() >= room) return counted.substr(0, room);
  // ": " and at least "..." and a character of the path; else the counts alone.
  constexpr size_t kLeastPath = 4;
  if (path.empty() || room - counted.size() < 2 + kLeastPath) return counted;
  const size_t pathRoom = room - counted.size() - 2;
  const std::string shown = ShownText(path);
  if (ColumnCount(shown) <= pathRoom) return counted + ": " + shown;
  return counted + ": ..." + LastColumns(shown, pathRoom - 3);
}

/// Shows `text` in place of the line on the screen, unless the last refresh was less than 0.1 s
/// ago.
void ShowProgressText(ProgressLine* progress, const std::string& text) {
  const size_t width = ColumnCount(text);
  // The new line covers the old one; blanks take what is left of a longer old one.
  std::string line = "\r" + text;
  if (width < progress->width) line.append(progress->width - width, ' ');
  WriteStandardText(stderr, line);
  std::fflush(stderr);
  progress->width = width;
}

/// Whether the line is to be refreshed now.
bool RefreshDue(ProgressLine* progress) {
  if (!progress->shown) return false;
  const auto now = std::chrono::steady_clock::now();
  if (progress->width > 0 && now - progress->lastShown < kRefreshInterval) return false;
  progress->lastShown = now;
  return true;
}

}  // namespace

std::string ProgressText(const RunCounts& counts, const std::string& path, int columns) {
  const std::string found = counts.searching ? GroupedCount(counts.found) + "+ drawings"
                                             : Counted(counts.found, "drawing", "drawings");
  return WithPath(GroupedCount(counts.done) + "/" + found + ", " + CountedLines(counts), path,
                  columns);
}

std::string SearchProgressText(uint64_t found, const std::string& folder, int columns) {
  return WithPath("searching: " + Counted(found, "drawing", "drawings") + " found", folder,
                  columns);
}

void StartProgress(ProgressLine* progress, bool wanted) {
  *progress = ProgressLine{};
  progress->shown = wanted && ErrorStreamIsTerminal();
  if (progress->shown) progress->columns = ErrorTerminalColumns();
}

void ShowProgress(ProgressLine* progress, const RunCounts& counts, const std::string& path) {
  if (RefreshDue(progress))
    ShowProgressText(progress, ProgressText(counts, path, progress->columns));
}

void ShowSearchProgress(ProgressLine* progress, uint64_t found, const std::string& folder) {
  if (RefreshDue(progress)) {
    ShowProgressText(progress, SearchProgressText(found, folder, progress->columns));
  }
}

void ClearProgress(ProgressLine* progress) {
  if (!progress->shown || progress->width == 0) return;
  // Written without a string of its own, so that it can blank the line when memory has run out.
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(progress->width), "");
  std::fflush(stderr);
  progress->width = 0;
}
