// Parsing the modern command line: every option in its short, long and attached forms, the
// PATHs around them, and each usage error with its message.
#include "run/modern_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses a line that must be accepted. A failure is recorded with the parser's message, but the
// options are returned all the same, so the checks of the caller still run.
ModernOptions Parse(const std::vector<std::string>& arguments) {
  ModernOptions options;
  std::string error;
  EXPECT_TRUE(ParseModernCommandLine(arguments, &options, &error)) << error;
  return options;
}

// The counterpart for a line that must be refused: returns the message for an exact comparison.
std::string ParseError(const std::vector<std::string>& arguments) {
  ModernOptions options;
  std::string error;
  EXPECT_FALSE(ParseModernCommandLine(arguments, &options, &error));
  return error;
}

TEST(ModernOptionsTest, DefaultsAreCsvToStandardOutputWithAHeader) {
  const ModernOptions options = Parse({"-t", "bom.txt", "archive"});
  EXPECT_EQ(options.mode, ModernMode::kExtract);
  EXPECT_EQ(options.templatePath, "bom.txt");
  EXPECT_EQ(options.form, ExtractForm::kCsv);
  EXPECT_EQ(options.outputPath, "-");
  EXPECT_TRUE(options.header);
  EXPECT_FALSE(options.headerOnly);
  // With no --codepage the choice is automatic, and Cp850 is the value held beside that flag.
  // Naming a code page turns the flag off, as the next test checks.
  EXPECT_EQ(options.codepage, Codepage::kCp850);
  EXPECT_TRUE(options.codepageAuto);
  // Zero means that no number of jobs was given. It cannot be confused with a user's choice, since
  // -j 0 is refused as a usage error.
  EXPECT_EQ(options.jobs, 0);
  EXPECT_FALSE(options.quiet);
  EXPECT_EQ(options.paths, std::vector<std::string>{"archive"});
}

TEST(ModernOptionsTest, EveryOptionInItsLongShortAttachedAndGroupedForms) {
  // Four spellings of one request, which must give equal options. In "-qtT x.txt" the q is a flag
  // and t takes the rest, "T x.txt", as its value. Format and code page names are matched without
  // regard to case, and PATHs may stand between options.
  const std::vector<std::vector<std::string>> commandLines = {
      {"--template", "T x.txt", "--format", "JSONL", "--output", "out.jsonl", "--no-header",
       "--codepage", "cp1252", "--jobs", "3", "--quiet", "a", "b c"},
      {"--template=T x.txt", "--format=jsonl", "--output=out.jsonl", "--no-header",
       "--codepage=CP1252", "--jobs=3", "-q", "a", "b c"},
      {"-qtT x.txt", "a", "-fjsonl", "-oout.jsonl", "-j3", "--no-header", "--codepage", "1252",
       "b c"},
      {"-q", "-t", "T x.txt", "-f", "jsonl", "a", "-o", "out.jsonl", "-j", "3", "--no-header",
       "--codepage", "windows-1252", "--", "b c"},
  };
  for (const auto& arguments : commandLines) {
    SCOPED_TRACE(arguments[0]);
    const ModernOptions options = Parse(arguments);
    EXPECT_EQ(options.templatePath, "T x.txt");
    EXPECT_EQ(options.form, ExtractForm::kJsonLines);
    EXPECT_EQ(options.outputPath, "out.jsonl");
    EXPECT_FALSE(options.header);
    EXPECT_EQ(options.codepage, Codepage::kCp1252);
    EXPECT_FALSE(options.codepageAuto);
    EXPECT_EQ(options.jobs, 3);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.paths, (std::vector<std::string>{"a", "b c"}));
  }
}

TEST(ModernOptionsTest, PathsKeepTheirOrderAndDashesAfterTheEndOfOptions) {
  // A lone "-" is a PATH here, not an option. After "--" nothing is read as an option, so "-o" and
  // "--help" are PATHs too: the output stays at standard output and no help is asked for.
  const ModernOptions options =
      Parse({"-t", "t", "z", "-f", "sdf", "-", "a", "--", "-o", "--help"});
  EXPECT_EQ(options.form, ExtractForm::kSdf);
  EXPECT_EQ(options.outputPath, "-");
  EXPECT_EQ(options.paths, (std::vector<std::string>{"z", "-", "a", "-o", "--help"}));
}

TEST(ModernOptionsTest, HelpAndVersionWinOverEveryOtherArgument) {
  EXPECT_EQ(Parse({"-h"}).mode, ModernMode::kHelp);
  // Help is taken although an unknown option follows and neither template nor PATH is given, so it
  // comes before the checks for those.
  EXPECT_EQ(Parse({"--help", "--bogus"}).mode, ModernMode::kHelp);
  EXPECT_EQ(Parse({"-V"}).mode, ModernMode::kVersion);
  EXPECT_EQ(Parse({"-t", "t", "--version"}).mode, ModernMode::kVersion);
}

TEST(ModernOptionsTest, HeaderOnlyNeedsCsvWithHeaderAndNoPath) {
  // Here a missing PATH is right, whereas an ordinary extract without one is refused.
  EXPECT_TRUE(Parse({"-t", "t", "--header-only"}).headerOnly);
  EXPECT_EQ(ParseError({"-t", "t", "--header-only", "a"}),
            "--header-only reads no drawing: give no PATH");
  EXPECT_EQ(ParseError({"-t", "t", "--header-only", "-f", "cdf"}),
            "--header-only writes the csv header: it needs -f csv and no --no-header");
  EXPECT_EQ(ParseError({"-t", "t", "--header-only", "--no-header"}),
            "--header-only writes the csv header: it needs -f csv and no --no-header");
}

TEST(ModernOptionsTest, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // A message names the option as it was typed, -j or --jobs, but without an attached value:
  // "--tmplate=t" is reported as '--tmplate', and the group "-qx" as '-x'. An empty template name
  // counts as none given. The job numbers 0 and 1025 lie just outside the range at either end, and
  // "2x" checks that trailing characters are not dropped.
  const Case cases[] = {
      {{"-x", "a"}, "unknown option '-x'"},
      {{"-t", "t", "--tmplate=t", "a"}, "unknown option '--tmplate'"},
      {{"-qx"}, "unknown option '-x'"},
      {{"a", "-t"}, "option -t needs a value"},
      {{"a", "--output"}, "option --output needs a value"},
      {{"--quiet=yes", "-t", "t", "a"}, "option --quiet takes no value"},
      {{"-t", "t", "-f", "xls", "a"}, "unknown format 'xls' (csv, jsonl, xlsx, sdf or cdf)"},
      {{"-t", "t", "-f", "xlsx", "--no-header", "a"},
       "--no-header is for csv: an xlsx sheet has its header row, frozen and filtered"},
      {{"-t", "t", "--codepage", "koi8", "a"},
       "unknown codepage 'koi8' (auto, " + CodepageNames() + ")"},
      {{"-t", "t", "-j", "0", "a"}, "-j needs a number from 1 to 1024, not '0'"},
      {{"-t", "t", "--jobs=-2", "a"}, "--jobs needs a number from 1 to 1024, not '-2'"},
      {{"-t", "t", "-j", "2x", "a"}, "-j needs a number from 1 to 1024, not '2x'"},
      {{"-t", "t", "-j", "1025", "a"}, "-j needs a number from 1 to 1024, not '1025'"},
      {{"-q", "a"}, "no template given (-t FILE)"},
      {{"-t", "", "a"}, "no template given (-t FILE)"},
      {{"-t", "t", "-o", "", "a"},
       "-o needs a file name, not an empty one ('-' is standard output)"},
      {{"--tags", "--starter-template=", "a"},
       "--starter-template needs a file name, not an empty one ('-' is standard output)"},
      {{"-t", "t"}, "no PATH given: name the drawings or folders to read"},
      {{"-t", "t", "-f", "jsonl", "--escape-formulas", "a"}, "--escape-formulas is for csv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseError(c.arguments), c.error);
  }
}

TEST(ModernOptionsTest, TagsTakeTheirFormsAndNoTemplate) {
  ModernOptions options = Parse({"--tags", "a"});
  EXPECT_TRUE(options.tags);
  EXPECT_EQ(options.inventoryForm, InventoryForm::kTable);
  EXPECT_EQ(options.outputPath, "-");
  // Here -f stands before --tags, and the form must still end up as that of the inventory: the
  // order of the two options makes no difference.
  EXPECT_EQ(Parse({"-f", "CSV", "--tags", "-o", "t.csv", "a"}).inventoryForm, InventoryForm::kCsv);
  EXPECT_EQ(Parse({"--tags", "--format=jsonl", "a"}).inventoryForm, InventoryForm::kJsonLines);
  EXPECT_TRUE(Parse({"--tags", "-f", "csv", "--escape-formulas", "a"}).escapeFormulas);
  options = Parse({"--tags", "--starter-template", "T.TXT", "--force", "-q", "a", "b"});
  EXPECT_EQ(options.starterTemplatePath, "T.TXT");
  EXPECT_TRUE(options.force);
  EXPECT_EQ(options.paths, (std::vector<std::string>{"a", "b"}));

  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  // The two modes accept different formats: sdf is refused with --tags, and table without it, each
  // message listing the names that do fit. --starter-template replaces the inventory as the
  // output, so it excludes both -f and -o.
  const Case cases[] = {
      {{"--tags", "-f", "sdf", "a"}, "unknown format 'sdf' for --tags (table, csv, jsonl or xlsx)"},
      {{"-t", "t", "-f", "table", "a"}, "unknown format 'table' (csv, jsonl, xlsx, sdf or cdf)"},
      {{"--tags", "-t", "t", "a"}, "--tags reads no template: give no -t"},
      {{"--tags", "--no-header", "a"},
       "--tags writes its csv with a header: give no --no-header or --header-only"},
      {{"--tags"}, "no PATH given: name the drawings or folders to read"},
      {{"--tags", "--force", "a"}, "--force is for --tags --starter-template"},
      {{"-t", "t", "--force", "a"}, "--force is for --tags --starter-template"},
      {{"-t", "t", "--starter-template", "T.TXT", "a"}, "--starter-template needs --tags"},
      {{"--tags", "--starter-template", "T.TXT", "-o", "x", "a"},
       "--starter-template writes the template only: give no -f or -o"},
      {{"--tags", "--starter-template=T.TXT", "-f", "csv", "a"},
       "--starter-template writes the template only: give no -f or -o"},
      {{"--tags", "--escape-formulas", "a"}, "--escape-formulas is for csv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseError(c.arguments), c.error);
  }
}

TEST(ModernOptionsTest, CsvAndListOptionsAreTakenOnlyWhereTheyMeanSomething) {
  ModernOptions options = Parse({"-t", "t", "--delimiter", ";", "--bom", "-0", "a", "--files-from",
                                 "l1", "b", "--files-from=-"});
  EXPECT_EQ(options.delimiter, ';');
  EXPECT_EQ(options.byteOrderMark, ByteOrderMark::kAlways);
  EXPECT_TRUE(options.nulSeparated);
  ASSERT_EQ(options.pathLists.size(), 2u);
  EXPECT_EQ(options.pathLists[0].path, "l1");
  // The position is the number of plain PATHs given before the list: l1 follows "a", so 1; the
  // second list follows "b", so 2.
  EXPECT_EQ(options.pathLists[0].position, 1u);
  EXPECT_EQ(options.pathLists[1].path, "-");
  EXPECT_EQ(options.pathLists[1].position, 2u);
  // Positions count the plain PATHs only, so the merge must allow for what it has already put in:
  // x and y go in after a, and z, at position 2, still lands after b and not between x and y.
  EXPECT_EQ(MergePathLists(&options, {{"x", "y"}, {"z"}}),
            (std::vector<std::string>{"a", "x", "y", "b", "z"}));
  ModernOptions listFirst = Parse({"-t", "t", "--files-from", "l", "a"});
  EXPECT_EQ(MergePathLists(&listFirst, {{"x", "y"}}), (std::vector<std::string>{"x", "y", "a"}));
  // A list satisfies the need for a PATH even when no plain one is given; what it holds is not
  // known while parsing.
  EXPECT_EQ(Parse({"-t", "t", "--files-from", "l"}).paths, std::vector<std::string>{});
  EXPECT_EQ(Parse({"-t", "t", "--delimiter", "TAB", "a"}).delimiter, '\t');
  EXPECT_EQ(Parse({"--tags", "-f", "csv", "--no-bom", "a"}).byteOrderMark, ByteOrderMark::kNever);

  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  // The rules depend on the form in force. --no-bom is refused for plain --tags, whose default
  // form is the table, though it was accepted above with -f csv. A list counts as a PATH for
  // --header-only, and -0 needs a list to apply to.
  const Case cases[] = {
      {{"-t", "t", "--delimiter", "\"", "a"},
       "--delimiter needs one character other than a quote (or tab), not '\"'"},
      {{"-t", "t", "--delimiter", ";;", "a"},
       "--delimiter needs one character other than a quote (or tab), not ';;'"},
      {{"-t", "t", "--delimiter", "\n", "a"},
       "--delimiter needs one character other than a quote (or tab), not '\n'"},
      {{"-t", "t", "-f", "jsonl", "--delimiter", ";", "a"},
       "--delimiter is for the csv extract (-f csv)"},
      {{"--tags", "-f", "csv", "--delimiter", ";", "a"},
       "--delimiter is for the csv extract (-f csv)"},
      {{"-t", "t", "-f", "sdf", "--bom", "a"}, "--bom and --no-bom are for csv"},
      {{"--tags", "--no-bom", "a"}, "--bom and --no-bom are for csv"},
      {{"-t", "t", "--files-from", "-", "--files-from", "-"},
       "--files-from - reads standard input: give it once"},
      {{"-t", "t", "-0", "a"}, "-0 is for the lists of --files-from"},
      {{"-t", "t", "--header-only", "--files-from", "l"},
       "--header-only reads no drawing: give no PATH"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseError(c.arguments), c.error);
  }
}

TEST(ModernOptionsTest, AListHoldsOnePathALineOrOneBeforeEachNul) {
  struct Case {
    std::string text;
    bool nul;
    std::vector<std::string> paths;
  };
  // By lines, a carriage return before the line feed is dropped, blank lines give no path, and a
  // last line without a line feed still counts. With NUL as the separator, line feeds and carriage
  // returns belong to the name. The length 10 is given because the text holds NULs; it takes in
  // the literal's own closing NUL, which ends "d".
  const Case cases[] = {
      {"a\nb c\r\n\n\r\nd", false, {"a", "b c", "d"}},
      {"", false, {}},
      {std::string("a\nb\0\0c\r\0d", 10), true, {"a\nb", "c\r", "d"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitPathList(c.text, c.nul), c.paths) << c.text;
  }
}

TEST(ModernOptionsTest, TheFirstArgumentChoosesTheCommandLine) {
  // Arrays rather than literals, because argv has elements of type char*, which a string literal
  // does not convert to.
  char program[] = "tagsift", dash[] = "-t", plain[] = "PLAN", empty[] = "";
  char* modern[] = {program, dash};
  char* classic[] = {program, plain};
  char* emptyFirst[] = {program, empty, dash};
  EXPECT_TRUE(IsModernCommandLine(2, modern));
  EXPECT_FALSE(IsModernCommandLine(2, classic));
  // The first argument alone decides: it is empty here, so the line is classic although "-t"
  // follows.
  EXPECT_FALSE(IsModernCommandLine(3, emptyFirst));
  // With a count of 1 there is no first argument, so the "-t" that stands in the array must not be
  // looked at.
  EXPECT_FALSE(IsModernCommandLine(1, modern));
}

}  // namespace
