// Parsing the modern command line: a table of options, each with its short and long name and
// whether it takes a value. Short options may be grouped ("-qt FILE"), values may be attached
// ("-tFILE", "--template=FILE"), "--" ends the options, and options and PATHs may be mixed.
#include "run/modern_options.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/ascii_case.h"
#include "base/version.h"

namespace {

enum class OptionId {
  kTemplate,
  kFormat,
  kOutput,
  kNoHeader,
  kHeaderOnly,
  kCodepage,
  kJobs,
  kQuiet,
  kHelp,
  kVersion,
  kTags,
  kStarterTemplate,
  kForce,
  kDelimiter,
  kBom,
  kNoBom,
  kFilesFrom,
  kNulSeparated,
  kEscapeFormulas,
  kBak,
  kBlock,
};

struct OptionSpec {
  OptionId id;
  char shortName;  // '\0': long name only
  const char* longName;
  bool takesValue;
};

constexpr OptionSpec kOptions[] = {
    {OptionId::kTemplate, 't', "template", true},
    {OptionId::kFormat, 'f', "format", true},
    {OptionId::kOutput, 'o', "output", true},
    {OptionId::kNoHeader, '\0', "no-header", false},
    {OptionId::kHeaderOnly, '\0', "header-only", false},
    {OptionId::kCodepage, '\0', "codepage", true},
    {OptionId::kJobs, 'j', "jobs", true},
    {OptionId::kQuiet, 'q', "quiet", false},
    {OptionId::kHelp, 'h', "help", false},
    {OptionId::kVersion, 'V', "version", false},
    {OptionId::kTags, '\0', "tags", false},
    {OptionId::kStarterTemplate, '\0', "starter-template", true},
    {OptionId::kForce, '\0', "force", false},
    {OptionId::kDelimiter, '\0', "delimiter", true},
    {OptionId::kBom, '\0', "bom", false},
    {OptionId::kNoBom, '\0', "no-bom", false},
    {OptionId::kFilesFrom, '\0', "files-from", true},
    {OptionId::kNulSeparated, '0', "null", false},
    {OptionId::kEscapeFormulas, '\0', "escape-formulas", false},
    {OptionId::kBak, '\0', "bak", false},
    {OptionId::kBlock, '\0', "block", true},
};

struct FormatName {
  const char* name;
  ExtractForm form;
};

constexpr FormatName kFormatNames[] = {
    {"csv", ExtractForm::kCsv}, {"jsonl", ExtractForm::kJsonLines}, {"xlsx", ExtractForm::kXlsx},
    {"sdf", ExtractForm::kSdf}, {"cdf", ExtractForm::kCdf},
};

struct InventoryFormName {
  const char* name;
  InventoryForm form;
};

constexpr InventoryFormName kInventoryFormNames[] = {
    {"table", InventoryForm::kTable},
    {"csv", InventoryForm::kCsv},
    {"jsonl", InventoryForm::kJsonLines},
    {"xlsx", InventoryForm::kXlsx},
};

constexpr int kMaxJobs = 1024;

/// A job count from 1 to kMaxJobs written in decimal digits only; 0 for anything else.
int ParseJobCount(const std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != text.npos) {
    return 0;
  }
  const int count = std::atoi(text.c_str());
  return count <= kMaxJobs ? count : 0;
}

/// The csv delimiter `text` names: one ASCII character other than the quote and the line ends,
/// or "tab"; '\0' when it names none.
char ParseDelimiter(const std::string& text) {
  if (EqualIgnoringCase(text, "tab")) return '\t';
  if (text.size() != 1) return '\0';
  const char c = text[0];
  const bool usable = c == '\t' || (c >= ' ' && c <= '~' && c != '"');
  return usable ? c : '\0';
}

/// The option as the user wrote it, for messages: "-t" or "--template".
std::string OptionName(const OptionSpec& spec, bool asLong) {
  return asLong ? std::string("--") + spec.longName : std::string("-") + spec.shortName;
}

/// Applies one option with its value; false with `error` set when the value is not valid.
bool ApplyOption(const OptionSpec& spec, const std::string& name, const std::string& value,
                 ModernOptions* options, std::string* formatName, std::string* error) {
  switch (spec.id) {
    case OptionId::kTemplate:
      options->templatePath = value;
      return true;
    case OptionId::kFormat:
      *formatName = value;  // which names it may be depends on --tags
      return true;
    case OptionId::kOutput:
      options->outputPath = value;
      if (!value.empty()) return true;
      *error = name + " needs a file name, not an empty one ('-' is standard output)";
      return false;
    case OptionId::kNoHeader:
      options->header = false;
      return true;
    case OptionId::kHeaderOnly:
      options->headerOnly = true;
      return true;
    case OptionId::kCodepage:
      options->codepageAuto = EqualIgnoringCase(value, "auto");
      if (options->codepageAuto) {
        options->codepage = kDefaultCodepage;
        return true;
      }
      if (FindCodepage(value, &options->codepage)) return true;
      *error = "unknown codepage '" + value + "' (auto, " + CodepageNames() + ")";
      return false;
    case OptionId::kJobs:
      options->jobs = ParseJobCount(value);
      if (options->jobs > 0) return true;
      *error =
          name + " needs a number from 1 to " + std::to_string(kMaxJobs) + ", not '" + value + "'";
      return false;
    case OptionId::kQuiet:
      options->quiet = true;
      return true;
    case OptionId::kHelp:
      options->mode = ModernMode::kHelp;
      return true;
    case OptionId::kVersion:
      options->mode = ModernMode::kVersion;
      return true;
    case OptionId::kTags:
      options->tags = true;
      return true;
    case OptionId::kStarterTemplate:
      options->starterTemplatePath = value;
      if (!value.empty()) return true;
      *error = name + " needs a file name, not an empty one ('-' is standard output)";
      return false;
    case OptionId::kForce:
      options->force = true;
      return true;
    case OptionId::kDelimiter:
      options->delimiter = ParseDelimiter(value);
      if (options->delimiter != '\0') return true;
      *error = name + " needs one character other than a quote (or tab), not '" + value + "'";
      return false;
    case OptionId::kBom:
      options->byteOrderMark = ByteOrderMark::kAlways;
      return true;
    case OptionId::kNoBom:
      options->byteOrderMark = ByteOrderMark::kNever;
      return true;
    case OptionId::kFilesFrom:
      options->pathLists.push_back({value, options->paths.size()});
      return true;
    case OptionId::kNulSeparated:
      options->nulSeparated = true;
      return true;
    case OptionId::kEscapeFormulas:
      options->escapeFormulas = true;
      return true;
    case OptionId::kBak:
      options->includeBackups = true;
      return true;
    case OptionId::kBlock:
      if (value.empty()) {
        *error = name + " needs a block name";
        return false;
      }
      options->blocks.push_back(value);
      return true;
  }
  return true;
}

const OptionSpec* FindLongOption(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    if (name == spec.longName) return &spec;
  }
  return nullptr;
}

const OptionSpec* FindShortOption(char name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.shortName != '\0' && name == spec.shortName) return &spec;
  }
  return nullptr;
}

/// Where the walk over the arguments is, and what it fills.
struct ArgumentWalk {
  const std::vector<std::string>& arguments;
  size_t index;  // the argument being taken
  ModernOptions* options;
  std::string* formatName;
  std::string* error;
};

/// The value of `spec` from the next argument; false with the error set when there is none.
bool TakeNextValue(ArgumentWalk* walk, const OptionSpec& spec, bool asLong, std::string* value) {
  if (walk->index + 1 < walk->arguments.size()) {
    *value = walk->arguments[++walk->index];
    return true;
  }
  *walk->error = "option " + OptionName(spec, asLong) + " needs a value";
  return false;
}

/// Takes a long option ("--name", "--name=value" or "--name value").
bool TakeLongOption(ArgumentWalk* walk) {
  const std::string& argument = walk->arguments[walk->index];
  const size_t equals = argument.find('=');
  const std::string name = argument.substr(2, equals == argument.npos ? argument.npos : equals - 2);
  const OptionSpec* spec = FindLongOption(name);
  if (!spec) {
    *walk->error = "unknown option '--" + name + "'";
    return false;
  }
  std::string value;
  if (equals != argument.npos) {
    if (!spec->takesValue) {
      *walk->error = "option --" + name + " takes no value";
      return false;
    }
    value = argument.substr(equals + 1);
  } else if (spec->takesValue && !TakeNextValue(walk, *spec, true, &value)) {
    return false;
  }
  return ApplyOption(*spec, "--" + name, value, walk->options, walk->formatName, walk->error);
}

/// Takes a group of short options ("-q", "-qt FILE", "-tFILE").
bool TakeShortOptions(ArgumentWalk* walk) {
  const std::string& argument = walk->arguments[walk->index];
  for (size_t at = 1; at < argument.size(); ++at) {
    const OptionSpec* spec = FindShortOption(argument[at]);
    if (!spec) {
      *walk->error = std::string("unknown option '-") + argument[at] + "'";
      return false;
    }
    std::string value;
    if (spec->takesValue) {
      if (at + 1 < argument.size()) {
        value = argument.substr(at + 1);
      } else if (!TakeNextValue(walk, *spec, false, &value)) {
        return false;
      }
      at = argument.size();
    }
    if (!ApplyOption(*spec, OptionName(*spec, false), value, walk->options, walk->formatName,
                     walk->error)) {
      return false;
    }
  }
  return true;
}

/// Walks the arguments; stops at the first error. `mode` requests (help, version) are kept
/// even when a later argument is wrong, so the caller can let them win.
bool WalkArguments(const std::vector<std::string>& arguments, ModernOptions* options,
                   std::string* formatName, std::string* error) {
  ArgumentWalk walk{arguments, 0, options, formatName, error};
  bool optionsEnded = false;
  for (; walk.index < arguments.size(); ++walk.index) {
    const std::string& argument = arguments[walk.index];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options->paths.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (!(argument[1] == '-' ? TakeLongOption(&walk) : TakeShortOptions(&walk))) {
      return false;
    }
  }
  return true;
}

/// The form named by -f (none given: the default); false with `error` set for an unknown name.
bool ChooseForm(const std::string& formatName, ModernOptions* options, std::string* error) {
  if (formatName.empty()) return true;
  if (options->tags) {
    for (const InventoryFormName& format : kInventoryFormNames) {
      if (EqualIgnoringCase(formatName, format.name)) {
        options->inventoryForm = format.form;
        return true;
      }
    }
    *error = "unknown format '" + formatName + "' for --tags (table, csv, jsonl or xlsx)";
    return false;
  }
  for (const FormatName& format : kFormatNames) {
    if (EqualIgnoringCase(formatName, format.name)) {
      options->form = format.form;
      return true;
    }
  }
  *error = "unknown format '" + formatName + "' (csv, jsonl, xlsx, sdf or cdf)";
  return false;
}

/// The csv options (delimiter, byte order mark) and the list options, which every mode checks
/// alike.
bool CheckCsvAndListOptions(const ModernOptions& options, std::string* error) {
  const bool csv = options.tags ? options.inventoryForm == InventoryForm::kCsv &&
                                      options.starterTemplatePath.empty()
                                : options.form == ExtractForm::kCsv;
  size_t standardInputLists = 0;
  for (const PathList& list : options.pathLists) standardInputLists += list.path == "-";
  if (options.delimiter != ',' && (options.tags || !csv)) {
    *error = "--delimiter is for the csv extract (-f csv)";
  } else if (options.byteOrderMark != ByteOrderMark::kAuto && !csv) {
    *error = "--bom and --no-bom are for csv";
  } else if (options.escapeFormulas && !csv) {
    *error = "--escape-formulas is for csv";
  } else if (standardInputLists > 1) {
    *error = "--files-from - reads standard input: give it once";
  } else if (options.nulSeparated && options.pathLists.empty()) {
    *error = "-0 is for the lists of --files-from";
  } else {
    return true;
  }
  return false;
}

/// True when the command line names a PATH, itself or through a list.
bool NamesPaths(const ModernOptions& options) {
  return !options.paths.empty() || !options.pathLists.empty();
}

/// The options that --tags and --starter-template take and refuse.
bool CheckTagsOptions(const std::string& formatName, const ModernOptions& options,
                      std::string* error) {
  error->clear();
  if (!options.tags) {
    *error = !options.starterTemplatePath.empty() ? "--starter-template needs --tags"
             : options.force                      ? "--force is for --tags --starter-template"
                                                  : "--block is for --tags";
  } else if (!options.templatePath.empty()) {
    *error = "--tags reads no template: give no -t";
  } else if (!options.header || options.headerOnly) {
    *error = "--tags writes its csv with a header: give no --no-header or --header-only";
  } else if (options.starterTemplatePath.empty() && options.force) {
    *error = "--force is for --tags --starter-template";
  } else if (!options.starterTemplatePath.empty() &&
             (!formatName.empty() || options.outputPath != "-")) {
    *error = "--starter-template writes the template only: give no -f or -o";
  } else if (!NamesPaths(options)) {
    *error = "no PATH given: name the drawings or folders to read";
  }
  return error->empty();
}

}  // namespace

bool IsModernCommandLine(int argc, char** argv) { return argc > 1 && argv[1][0] == '-'; }

bool ParseModernCommandLine(const std::vector<std::string>& arguments, ModernOptions* options,
                            std::string* error) {
  *options = ModernOptions{};
  std::string formatName;
  const bool walked = WalkArguments(arguments, options, &formatName, error);
  if (options->mode != ModernMode::kExtract) return true;
  if (!walked || !ChooseForm(formatName, options, error)) return false;
  if (!CheckCsvAndListOptions(*options, error)) return false;
  if (options->tags || !options->starterTemplatePath.empty() || options->force ||
      !options->blocks.empty()) {
    return CheckTagsOptions(formatName, *options, error);
  }
  if (options->templatePath.empty()) {
    *error = "no template given (-t FILE)";
    return false;
  }
  if (options->form == ExtractForm::kXlsx && !options->header && !options->headerOnly) {
    *error = "--no-header is for csv: an xlsx sheet has its header row, frozen and filtered";
    return false;
  }
  if (options->headerOnly) {
    if (options->form != ExtractForm::kCsv || !options->header) {
      *error = "--header-only writes the csv header: it needs -f csv and no --no-header";
      return false;
    }
    if (NamesPaths(*options)) {
      *error = "--header-only reads no drawing: give no PATH";
      return false;
    }
    return true;
  }
  if (!NamesPaths(*options)) {
    *error = "no PATH given: name the drawings or folders to read";
    return false;
  }
  return true;
}

std::vector<std::string> SplitPathList(const std::string& text, bool nulSeparated) {
  std::vector<std::string> paths;
  const char end = nulSeparated ? '\0' : '\n';
  for (size_t start = 0; start < text.size();) {
    size_t stop = text.find(end, start);
    if (stop == text.npos) stop = text.size();
    std::string path = text.substr(start, stop - start);
    if (!nulSeparated && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    start = stop + 1;
  }
  return paths;
}

std::vector<std::string> MergePathLists(ModernOptions* options,
                                        std::vector<std::vector<std::string>> listed) {
  std::vector<std::string> paths;
  size_t given = 0;
  for (size_t list = 0; list < options->pathLists.size() && list < listed.size(); ++list) {
    for (; given < options->pathLists[list].position; ++given) {
      paths.push_back(std::move(options->paths[given]));
    }
    if (paths.empty()) {
      paths = std::move(listed[list]);  // the list itself when it comes first
    } else {
      paths.insert(paths.end(), std::make_move_iterator(listed[list].begin()),
                   std::make_move_iterator(listed[list].end()));
    }
    listed[list] = {};
  }
  for (; given < options->paths.size(); ++given) paths.push_back(std::move(options->paths[given]));
  return paths;
}

const char* ModernHelpText() {
  return "Usage: tagsift [OPTIONS] -t TEMPLATE PATH...\n"
         "       tagsift --tags [-f table|csv|jsonl|xlsx] [-o FILE] PATH...\n"
         "       tagsift --tags --starter-template NEW.TXT [--force] PATH...\n"
         "       tagsift DRAWINGS TEMPLATE.TXT SDF|CDF OUTFILE   (the classic command line)\n"
         "\n"
         "Extracts the attributes of the block insertions of AutoCAD drawings (versions AC1002\n"
         "to AC1009) into one extract: one line per insertion whose attributes match the\n"
         "template, its fields as the template lists them.\n"
         "\n"
         "  -t, --template FILE  the template: BL: fields (DWGNAME, PATH, NAME, X, ...) and tags\n"
         "  -f, --format FORMAT  csv (default), jsonl, xlsx, sdf or cdf; xlsx (a workbook of\n"
         "                       typed cells and a sheet of the drawings read) goes to a file\n"
         "                       or a pipe, not to a terminal\n"
         "  -o, --output FILE    the extract; default, or -, standard output; a file is\n"
         "                       written beside it under a temporary name and renamed at the end\n"
         "      --no-header      csv: no first line of column names\n"
         "      --header-only    csv: only the line of column names; no PATH is read\n"
         "      --delimiter C    csv: the character between fields (default ','; ';', tab...)\n"
         "      --bom, --no-bom  csv: the UTF-8 byte order mark always, or never (default: in\n"
         "                       a file named by -o, not on a pipe or terminal)\n"
         "      --escape-formulas\n"
         "                       csv: a text beginning with = + - @, a tab or a carriage\n"
         "                       return gets an apostrophe before it, so that a spreadsheet\n"
         "                       shows it instead of running it as a formula\n"
         "      --codepage NAME  how drawing texts become UTF-8 in csv and jsonl: auto (default:\n"
         "                       the page each drawing records, else cp850), a DOS or Windows\n"
         "                       page (cp437, cp850, cp852, cp866, cp1250, cp1251, cp1252...),\n"
         "                       latin1 or utf8\n"
         "      --files-from FILE\n"
         "                       read PATHs from FILE too, one a line (-: standard input)\n"
         "  -0, --null           the --files-from lists end each PATH with NUL, not a line end\n"
         "  -j, --jobs N         drawings read at once (default: TAGSIFT_JOBS, else the cores)\n"
         "      --bak            folders give their .bak files too (a named file is always\n"
         "                       read)\n"
         "  -q, --quiet          no progress line, no summary\n"
         "      --tags           instead of an extract, the inventory of the PATHs: every block\n"
         "                       with attributes and its tags, with the insertions and drawings\n"
         "                       they occur in, the longest value, whether every value is a\n"
         "                       number, and a sample; -f table (default), csv, jsonl or xlsx\n"
         "      --starter-template NEW.TXT\n"
         "                       with --tags: write a template with a column for every tag\n"
         "                       found instead; an existing file is kept unless --force\n"
         "      --block NAME     with --tags: the tags of block NAME only (repeatable)\n"
         "  -h, --help           this help\n"
         "  -V, --version        the name, version and licence\n"
         "\n"
         "A PATH is a drawing file or a folder; a folder is searched with its subfolders for\n"
         "files ending in .dwg (any case), hidden entries skipped. Drawings are read in\n"
         "command-line order, each folder's entries sorted by name (byte order), depth first;\n"
         "a file reached twice is read once.\n"
         "\n"
         "Exit status: 0 every drawing read whole; 1 a drawing skipped or damaged, a PATH\n"
         "without drawings, a tag that matched nothing, a value of an N column that is no\n"
         "number, or no line written; 2 a usage, template or output error, or no memory for\n"
         "the run: nothing extracted.\n";
}

const char* ModernVersionText() {
  return "tagsift " TAGSIFT_VERSION "\nLicence: " TAGSIFT_LICENCE "\n";
}
