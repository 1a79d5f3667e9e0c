/*
 * Checks DosWildcardMatch against a table of patterns and names, each with the expected answer.
 * The name part and the extension are matched separately, ignoring case, as if padded to 8 and 3
 * characters. One test walks the whole table, and no row depends on another, so rows can go in any
 * order.
 */
#include <gtest/gtest.h>

#include "dos/find.h"

namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosWildcardMatch, FollowsThePadded8Dot3Rules) {
  const WildcardCase cases[] = {
      {"*.DWG", "PLAN.DWG", true},
      {"*.DWG", "PLAN.BAK", false},
      {"*.dwg", "PLAN.DWG", true},
      {"PLAN.DWG", "plan.dwg", true},
      {"*.*", "PLAN.DWG", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "PLAN.DWG", false},  // no extension in the pattern: only names without one
      {"P*.DWG", "PLAN.DWG", true},
      {"P*N.DWG", "PXXX.DWG", true},  // everything after "*" in its part is ignored
      {"?LAN.DWG", "PLAN.DWG", true},
      {"PLAN?.DWG", "PLAN.DWG", true},  // "?" also matches the padding
      {"PLAN?.DWG", "PLANS.DWG", true},
      {"PLAN?.DWG", "PLANXY.DWG", false},
      {"*.DW?", "PLAN.DW", true},
      {"*.D*", "PLAN.DXF", true},
      {"????????.???", "ABCDEFGH.XYZ", true},
      {"???.*", "ABCD.DWG", false},
      {"PLAN", "PLAN.DWG", false},
      {"PLAN.", "PLAN", true},
      {"LONGFILENAME.DWG", "LONGFILE.DWG", true},  // parts are cut at 8 and 3
      {"PLAN.DWGX", "PLAN.DWG", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*", "..", true},
      {"*.DWG", ".", false},
      {".", ".", true},
      {"..", "..", true},
      {".", "..", false},
      {"", "PLAN", false},
  };
  for (const WildcardCase& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row; the
    // streamed text tells which.
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

}  // namespace
