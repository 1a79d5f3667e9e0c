// The summary and the progress line of the modern command line.
#include "run/run_report.h"

#include <cstdio>

#include "dos/error_terminal.h"

namespace {

constexpr auto kRefreshInterval = std::chrono::milliseconds(100);

std::string Counted(uint64_t count, const char* one, const char* many) {
  return GroupedCount(count) + " " + (count == 1 ? one : many);
}

/// The number of characters of the UTF-8 text `text`.
size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

/// The last `characters` characters of the UTF-8 text `text`.
std::string LastCharacters(const std::string& text, size_t characters) {
  size_t at = text.size();
  for (size_t taken = 0; at > 0 && taken < characters;) {
    --at;
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++taken;
  }
  return text.substr(at);
}

/// The lines counted, or the insertions for the tag inventory.
std::string CountedLines(const RunCounts& counts) {
  return counts.countsInsertions ? Counted(counts.lines, "insertion", "insertions")
                                 : Counted(counts.lines, "line", "lines");
}

/// `counted`, then ": " and as much of the end of `path` as fits `columns` - 1 characters.
std::string WithPath(const std::string& counted, const std::string& path, int columns) {
  const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  if (counted.size() >= room) return counted.substr(0, room);
  const size_t pathRoom = room - counted.size() - 2;  // ": " before the path
  if (path.empty() || pathRoom < 4) return counted;
  if (CharacterCount(path) <= pathRoom) return counted + ": " + path;
  return counted + ": ..." + LastCharacters(path, pathRoom - 3);
}

/// Shows `text` in place of the line on the screen, unless the last refresh was less than 0.1 s
/// ago.
void ShowProgressText(ProgressLine* progress, const std::string& text) {
  const size_t width = CharacterCount(text);
  // The new line covers the old one; blanks take what is left of a longer old one.
  std::string line = "\r" + text;
  if (width < progress->width) line.append(progress->width - width, ' ');
  std::fputs(line.c_str(), stderr);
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

std::string GroupedCount(uint64_t count) {
  std::string digits = std::to_string(count);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string SummaryLine(const RunCounts& counts, double seconds) {
  std::string line = Counted(counts.found, "drawing", "drawings") + ", " + CountedLines(counts);
  if (counts.damaged) line += ", " + GroupedCount(counts.damaged) + " damaged";
  if (counts.unreadable) line += ", " + GroupedCount(counts.unreadable) + " unreadable";
  if (counts.otherVersion) line += ", " + GroupedCount(counts.otherVersion) + " other version";
  char time[32];
  std::snprintf(time, sizeof time, ", %.2f s", seconds);
  return line + time;
}

std::string ProgressText(const RunCounts& counts, const std::string& path, int columns) {
  return WithPath(GroupedCount(counts.done) + "/" + Counted(counts.found, "drawing", "drawings") +
                      ", " + CountedLines(counts),
                  path, columns);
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
