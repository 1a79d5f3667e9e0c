#pragma once
// What the modern command line shows on the error stream while it runs: the counts so far and
// the progress line that a terminal shows while the PATHs are searched and the drawings read.
#include <chrono>
#include <cstdint>
#include <string>

#include "base/counted_text.h"
#include "base/shown_text.h"

/// The counts of a run.
struct RunCounts {
  uint64_t found = 0;             // drawings the PATHs gave, so far while the search goes on
  uint64_t done = 0;              // drawings dealt with so far, read or skipped
  uint64_t lines = 0;             // extract lines written, or insertions read for the tag inventory
  bool countsInsertions = false;  // the tag inventory: `lines` are shown as insertions
  uint64_t damaged = 0;           // drawings skipped or cut short as damaged
  uint64_t unreadable = 0;        // drawings that could not be opened
  uint64_t otherVersion = 0;      // drawings of a version that is not read
  uint64_t notDrawing = 0;        // files that are empty or no drawing at all
  bool searching = false;         // the search goes on: `found` may grow
};

/// The progress line: "12/1,204 drawings, 3,918 lines: PATH" ("12/1,204+ drawings" while the
/// search goes on), cut to `columns` - 1 characters
/// (the path, as ShownText shows it, loses its start first, shown as "..."); a character that
/// takes two columns counts as two.
std::string ProgressText(const RunCounts& counts, const std::string& path, int columns);

/// The progress line while the PATHs are searched: "searching: 1,204 drawings found: FOLDER",
/// cut as ProgressText cuts.
std::string SearchProgressText(uint64_t found, const std::string& folder, int columns);

/// The progress line on a terminal: refreshed at most ten times a second, cleared at the end.
struct ProgressLine {
  bool shown = false;  // the error stream is a terminal and the line is wanted
  int columns = 80;
  std::chrono::steady_clock::time_point lastShown{};
  size_t width = 0;  // characters of the line on the screen now
};

/// Starts the progress line when `wanted` and the error stream is a terminal.
void StartProgress(ProgressLine* progress, bool wanted);

/// Shows the counts and the current path, unless the last refresh was less than 0.1 s ago.
void ShowProgress(ProgressLine* progress, const RunCounts& counts, const std::string& path);

/// Shows how far the search of the PATHs has come, at most ten times a second.
void ShowSearchProgress(ProgressLine* progress, uint64_t found, const std::string& folder);

/// Takes the line off the screen, so that a message or the summary takes its place.
void ClearProgress(ProgressLine* progress);
