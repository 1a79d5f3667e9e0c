#pragma once
// The modern command line: options beginning with "-", a template on any host path and host
// paths of drawings and folders. It is chosen when the first argument begins with "-"; any other
// command line is the classic one of four arguments.
#include <string>
#include <vector>

#include "extract/codepage.h"

/// What the modern command line asks for.
enum class ModernMode { kExtract, kHelp, kVersion };

/// The extract forms of the modern command line.
enum class ExtractForm { kCsv, kJsonLines, kXlsx, kSdf, kCdf };

/// The written forms of the tag inventory (--tags).
enum class InventoryForm { kTable, kCsv, kJsonLines, kXlsx };

/// Whether a csv output begins with the UTF-8 byte order mark.
enum class ByteOrderMark {
  kAuto,    // before the header, in a file named by -o; never on a pipe, terminal or device
  kAlways,  // --bom: at the start of the output, wherever it goes
  kNever,   // --no-bom
};

/// A file of PATHs (--files-from), read where it stands among the PATHs of the command line.
struct PathList {
  std::string path;  // "-" is standard input
  size_t position;   // the number of PATHs given before it
};

/// The modern command line, parsed.
struct ModernOptions {
  ModernMode mode = ModernMode::kExtract;
  std::string templatePath;
  ExtractForm form = ExtractForm::kCsv;
  std::string outputPath = "-";  // "-" is standard output
  bool header = true;            // csv: a first line of column names
  bool headerOnly = false;       // csv: the line of column names alone, no drawing read
  char delimiter = ',';          // csv: between fields
  ByteOrderMark byteOrderMark = ByteOrderMark::kAuto;
  Codepage codepage = kDefaultCodepage;  // named by --codepage, or for drawings that record none
  bool codepageAuto = true;              // each drawing's texts in the code page it records
  int jobs = 0;                          // drawings read at once; 0: TAGSIFT_JOBS, else the cores
  bool quiet = false;
  std::vector<std::string> paths;   // host paths of drawings and folders, in command-line order
  std::vector<PathList> pathLists;  // --files-from, in command-line order
  bool nulSeparated = false;        // -0: the lists' PATHs end in NUL, not in a line end
  bool includeBackups = false;      // --bak: folders give their .bak files too
  bool tags = false;  // --tags: the inventory of the tags of the PATHs instead of an extract
  InventoryForm inventoryForm = InventoryForm::kTable;
  std::string starterTemplatePath;  // --tags --starter-template: a template is written instead
  bool force = false;               // the starter template may replace a file
  bool escapeFormulas = false;      // csv: a text that a spreadsheet runs gets an apostrophe
  std::vector<std::string> blocks;  // --tags --block: the blocks taken; none given: every block
};

/// True when the arguments (argv[0] the program) are the modern command line.
bool IsModernCommandLine(int argc, char** argv);

/// Parses the modern command line. False on a usage error, with `error` saying what is wrong
/// (without the program name); a request for help or the version always succeeds.
bool ParseModernCommandLine(const std::vector<std::string>& arguments, ModernOptions* options,
                            std::string* error);

/// The PATHs of a list file's bytes `text`: one a line (a CR before the LF dropped), or with
/// `nulSeparated` each ended by NUL; empty entries are passed over.
std::vector<std::string> SplitPathList(const std::string& text, bool nulSeparated);

/// The PATHs of the command line with those of the lists (`listed[i]` for
/// `options.pathLists[i]`) at their places, moved there: a list may be long.
std::vector<std::string> MergePathLists(ModernOptions* options,
                                        std::vector<std::vector<std::string>> listed);

/// The text of --help: the usage of both command lines and every option.
const char* ModernHelpText();

/// The text of --version.
const char* ModernVersionText();
