// The summary line and the progress line's text.
#include "run/run_report.h"

#include <gtest/gtest.h>

namespace {

TEST(RunReportTest, CountsAreGroupedByThousands) {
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

TEST(RunReportTest, TheSummaryShowsSkippedDrawingsOnlyWhenThereAreAny) {
  RunCounts counts;
  counts.found = 1204;
  counts.lines = 3918;
  counts.damaged = 2;
  counts.unreadable = 1;
  EXPECT_EQ(SummaryLine(counts, 0.412),
            "1,204 drawings, 3,918 lines, 2 damaged, 1 unreadable, 0.41 s");
  counts = RunCounts{};
  counts.found = 1;
  counts.lines = 1;
  counts.otherVersion = 1;
  EXPECT_EQ(SummaryLine(counts, 12.0), "1 drawing, 1 line, 1 other version, 12.00 s");
  EXPECT_EQ(SummaryLine(RunCounts{}, 0), "0 drawings, 0 lines, 0.00 s");
  counts.countsInsertions = true;  // the tag inventory
  EXPECT_EQ(SummaryLine(counts, 1.0), "1 drawing, 1 insertion, 1 other version, 1.00 s");
  counts.lines = 3;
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
  const std::string text = ProgressText(counts, "archive/Øresund/plan 12.dwg", 44);
  EXPECT_EQ(text, "12/1,204 drawings, 40 lines: ...plan 12.dwg");
  EXPECT_EQ(ProgressText(counts, "archive/Øresund/plan 12.dwg", 57),
            "12/1,204 drawings, 40 lines: archive/Øresund/plan 12.dwg");
  EXPECT_EQ(ProgressText(counts, "x", 10), "12/1,204 ");
  EXPECT_EQ(SearchProgressText(1204, "archive/Building A", 80),
            "searching: 1,204 drawings found: archive/Building A");
  EXPECT_EQ(SearchProgressText(1, "archive/Building A", 40),
            "searching: 1 drawing found: ...ilding A");
  EXPECT_EQ(SearchProgressText(0, "", 80), "searching: 0 drawings found");
}

}  // namespace
