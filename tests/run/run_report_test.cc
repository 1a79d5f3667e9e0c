// The counts and the progress line's text.
#include "run/run_report.h"

#include <gtest/gtest.h>

namespace {

TEST(RunReportTest, CountsAreGroupedByThousands) {
  // The cases straddle the first comma (999, 1000), need a group that keeps its zero (1204 is
  // 1,204, not 1,24) and end at the largest uint64_t, 20 digits and six commas.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1204, "1,204"},
      {1234567, "1,234,567"},
      {18446744073709551615u, "18,446,744,073,709,551,615"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(GroupedCount(count), text);
}

// Nothing is done yet, so the text starts at 0; one drawing found takes the singular, and an empty
// path leaves out the ": " as well.
TEST(RunReportTest, TheProgressLineCountsInsertionsForTheInventory) {
  RunCounts counts;
  counts.found = 1;
  counts.lines = 3;
  counts.countsInsertions = true;  // the tag inventory
  EXPECT_EQ(ProgressText(counts, "", 80), "0/1 drawing, 3 insertions");
}

TEST(RunReportTest, TheProgressLineFitsItsTerminalAndCutsThePathAtItsStart) {
  RunCounts counts;
  counts.found = 1204;
  counts.done = 12;
  counts.lines = 40;
  EXPECT_EQ(ProgressText(counts, "archive/a.dwg", 80),
            "12/1,204 drawings, 40 lines: archive/a.dwg");
  // 30 columns: 29 characters, of which the counts take 26 and ": " two.
  EXPECT_EQ(ProgressText(counts, "archive/a.dwg", 30), "12/1,204 drawings, 40 lines");
  // 44 columns allow 43: the counts take 27 and ": " two, which leaves 14, three for the dots and
  // 11 for "plan 12.dwg".
  const std::string text = ProgressText(counts, "archive/Øresund/plan 12.dwg", 44);
  EXPECT_EQ(text, "12/1,204 drawings, 40 lines: ...plan 12.dwg");
  // The whole path needs 27 of the 56 columns. It is 28 bytes long, as Ø takes two, so the fit is
  // measured in columns and not in bytes.
  EXPECT_EQ(ProgressText(counts, "archive/Øresund/plan 12.dwg", 57),
            "12/1,204 drawings, 40 lines: archive/Øresund/plan 12.dwg");
  // With no room even for the counts, they are cut at their end, to nine characters.
  EXPECT_EQ(ProgressText(counts, "x", 10), "12/1,204 ");
  counts.searching = true;  // more may be found
  EXPECT_EQ(ProgressText(counts, "a.dwg", 80), "12/1,204+ drawings, 40 lines: a.dwg");
  EXPECT_EQ(SearchProgressText(1204, "archive/Building A", 80),
            "searching: 1,204 drawings found: archive/Building A");
  // 39 columns less 28 for the text and its ": " leave 11: the dots and the path's last eight
  // characters.
  EXPECT_EQ(SearchProgressText(1, "archive/Building A", 40),
            "searching: 1 drawing found: ...ilding A");
  EXPECT_EQ(SearchProgressText(0, "", 80), "searching: 0 drawings found");
}

/// The columns a progress text takes, for texts of ASCII and of three-byte CJK characters.
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (unsigned char c : text) {
    // Continuation bytes (0x80 to 0xBF) add nothing, so a three-byte character counts two, by its
    // lead byte. Two-byte characters would count none; keep them out of the paths below.
    if (c < 0x80) ++columns;
    if (c >= 0xE0) columns += 2;
  }
  return columns;
}

TEST(RunReportTest, TheProgressLineIsNeverWiderThanItsTerminal) {
  RunCounts counts;
  counts.found = 1204;
  counts.done = 12;
  counts.lines = 40;
  const std::string counted = "12/1,204 drawings, 40 lines";
  // The counts exactly two characters shorter than the terminal leave no room for a path.
  EXPECT_EQ(ProgressText(counts, "archive/a.dwg", static_cast<int>(counted.size()) + 2), counted);
  const std::string paths[] = {"archive/a.dwg", "archive/\xE5\x9B\xB3\xE9\x9D\xA2/\xE5\x9B\xB3.dwg",
                               std::string(300, 'x'), "a\x1b]0;x\x07.dwg"};
  for (const std::string& path : paths) {
    for (int columns = 0; columns <= 120; ++columns) {
      SCOPED_TRACE(path + " at " + std::to_string(columns));
      const std::string text = ProgressText(counts, path, columns);
      // At 0 and 1 columns the text must be empty. Without the condition, 0 - 1 would become a
      // huge size_t and the check would pass for whatever text came back.
      EXPECT_LE(Columns(text), columns > 1 ? static_cast<size_t>(columns - 1) : 0);
      EXPECT_EQ(text.find('\x1b'), std::string::npos);
      // From 80 columns on only the 300 x's are cut, and one-column characters can fill the line
      // exactly. On narrower terminals the path may be dropped, or a two-column character may not
      // fit the last column.
      if (columns >= 80) {
        EXPECT_EQ(Columns(text), std::min<size_t>(columns - 1, Columns(counted + ": ") +
                                                                   Columns(ShownText(path))));
      }
    }
  }
}

TEST(RunReportTest, ControlCharactersAreShownEscapedAndEverythingElseAsItIs) {
  // Both sides are std::string because one case holds a NUL, hence its explicit length of 12. Some
  // literals are split so that a hex escape does not take in the letter after it.
  const std::pair<std::string, std::string> cases[] = {
      {"plans/Øst 12.dwg", "plans/Øst 12.dwg"},
      {"C:\\plans\\a.dwg", "C:\\plans\\a.dwg"},
      {"a\x1b]0;owned\x07"
       "b.dwg",
       "a\\x1b]0;owned\\x07b.dwg"},
      {std::string("nul\0tab\tdel\x7f", 12), "nul\\x00tab\\x09del\\x7f"},
      {"c1 \xC2\x9B"
       "2J",
       "c1 \\xc2\\x9b2J"},                                        // U+009B, the one-byte CSI
      {"latin1 \xE9t\xE9.dwg", "latin1 \\xe9t\\xe9.dwg"},         // no UTF-8
      {"rtl \xE2\x80\xAEgnp.exe", "rtl \\xe2\\x80\\xaegnp.exe"},  // U+202E
      {"cut \xE5\x9B", "cut \\xe5\\x9b"},
      {"\xE5\x9B\xB3 \xF0\x9F\x93\x90", "\xE5\x9B\xB3 \xF0\x9F\x93\x90"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(ShownText(text), shown) << text;
}

}  // namespace
