// Fuzz target: arbitrary text as the drawing argument, parsed into drawing specifications inside
// a scratch tree of drawings, directories, long names and files of other kinds, and enumerated
// through the drawing pass. The bytes up to the first NUL are the argument (at most 1 KiB).
//
// An argument with a specification that leaves the scratch tree (from the root, or through
// "..") is not run: the search would list the host's directories, /proc and /usr/bin among
// them, and a subdirectory search from the root would walk the host. Only the first three
// specifications are enumerated: each "**" walks the whole tree, and dozens of them would only
// repeat one walk.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "dos/file_stream.h"
#include "drawing_writer/drawing_writer.h"
#include "extract/drawing_context.h"
#include "extract/drawing_pass.h"
#include "fuzz_harness.h"
#include "fuzz_targets.h"
#include "select/enumeration.h"
#include "select/spec_list.h"
#include "template/template.h"

namespace {

constexpr size_t kLongestArgument = 1024;
constexpr size_t kEnumeratedSpecs = 3;

void WriteTreeFile(const std::string& name, const Bytes& bytes) {
  WriteScratchFile(name.c_str(), bytes.data(), bytes.size());
}

/// A drawing of `version` with one insertion whose attribute TAG holds `value`.
Bytes TaggedDrawingBytes(int16_t version, const std::string& value) {
  Drawing drawing = TaggedDrawing("TAG", value);
  drawing.version = version;
  return BuildDrawing(drawing);
}

/// The scratch tree, made once: drawings in the top directory and two levels below, a
/// directory that looks like a drawing, long and lower-case names, a hidden file, a text
/// file with a drawing's extension, a FIFO and a link that leads back up.
void MakeScratchTree() {
  static bool made = false;
  if (made) return;
  made = true;
  EnterScratchDirectory();
  const char kTemplate[] = "BL:DWGNAME C008000\r\nBL:NAME C008000\r\nTAG C012000\r\n";
  WriteScratchFile("TAGS.TXT", reinterpret_cast<const uint8_t*>(kTemplate), sizeof kTemplate - 1);
  for (const char* dir : {"WORK", "WORK/SUB", "DIR.DWG", "Mixed Case"}) mkdir(dir, 0755);
  WriteTreeFile("PLAN.DWG", TaggedDrawingBytes(4, "PLAN"));
  WriteTreeFile("PLAN.BAK", TaggedDrawingBytes(2, "PLAN BAK"));
  WriteTreeFile("WORK/A.DWG", TaggedDrawingBytes(0, "A"));
  WriteTreeFile("WORK/Long name of a drawing.dwg", TaggedDrawingBytes(3, "LONG"));
  WriteTreeFile("WORK/lower.dwg", TaggedDrawingBytes(1, "LOWER"));
  WriteTreeFile("WORK/SUB/B.DWG", TaggedDrawingBytes(4, "B"));
  WriteTreeFile("Mixed Case/c.DwG", TaggedDrawingBytes(4, "C"));
  WriteTreeFile(".HIDDEN.DWG", TaggedDrawingBytes(4, "HIDDEN"));
  const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'd', 'r', 'a', 'w', 'i', 'n', 'g'};
  WriteTreeFile("JUNK.DWG", text);
  mkfifo("WORK/PIPE.DWG", 0644);
  symlink("..", "WORK/SUB/UP");
}

/// Whether a specification names only entries of the scratch tree: it does not start at the
/// root, after its drive or without one, and does not climb with "..".
bool StaysInScratchTree(const std::string& spec) {
  std::string path = spec.size() >= 2 && spec[1] == ':' ? spec.substr(2) : spec;
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return false;
  return path.find("..") == std::string::npos;
}

/// Whether every specification of the drawing argument stays in the scratch tree; they are
/// split as ParseDrawingSpecs splits them.
bool ArgumentStaysInScratchTree(const char* argument) {
  static constexpr char kSeparators[] = "; /";
  for (const char* at = argument; *at;) {
    const size_t length = strcspn(at, kSeparators);
    if (length > 0 && !StaysInScratchTree(std::string(at, length))) return false;
    at += length;
    if (*at) ++at;
  }
  return true;
}

/// Reads every drawing the enumeration finds through the drawing pass into the extract file.
class PassedDrawings : public FoundDrawings {
 public:
  PassedDrawings(const LineTemplate* lineTemplate, TextOutputStream* extract)
      : lineTemplate_(lineTemplate), extract_(extract) {
    enumeration.found = this;
  }
  void Drawing(const char* path, const std::string& hostPath) override {
    if (path != enumeration.currentDrawingPath) FuzzFailure("a drawing not named by its path");
    context_->drawingPath = path;
    context_->hostPath = hostPath;
    context_->lineTemplate = lineTemplate_;
    SetExtractDrawingName(context_.get(), path);
    // Every drawing the search delivers can be opened at the host path it gives: else it is a
    // name that leads nowhere.
    if (ExtractDrawing(context_.get()) == DrawingOutcome::kCannotOpen) {
      FuzzFailure(std::string("a drawing found cannot be opened: ") + path);
    }
    WriteText(extract_, context_->extractBytes.data(), context_->extractBytes.size());
    ResetDrawingContext(context_.get());
  }
  void Message(std::string) override {}
  Enumeration enumeration;

 private:
  const LineTemplate* lineTemplate_;
  TextOutputStream* extract_;
  std::unique_ptr<DrawingContext> context_ = std::make_unique<DrawingContext>();
};

}  // namespace

int FuzzDrawingArgument(const uint8_t* data, size_t size) {
  MakeScratchTree();
  char argument[kLongestArgument + 1];
  const size_t length = strnlen(reinterpret_cast<const char*>(data),
                                size < kLongestArgument ? size : kLongestArgument);
  std::memcpy(argument, data, length);
  argument[length] = '\0';
  if (!ArgumentStaysInScratchTree(argument)) return 0;

  DrawingSpecList specs;
  CoreStatus rejection;
  if (const int code = ParseDrawingSpecs(argument, &specs, &rejection)) {
    // The codes of a rejected drawing argument; every one names the specification but 5 and 6.
    if (code != 1 && code != 2 && code != 3 && code != 7 && code != 5 && code != 6)
      FuzzFailure("the drawing argument was rejected with code " + std::to_string(code));
    if (code != 5 && code != 6 && rejection.name.empty())
      FuzzFailure("a rejected specification is not shown");
    return 0;
  }
  for (const std::string& spec : specs.specs) {
    // A DOS path at most, and the three characters of the subdirectory mark "**\".
    const size_t longest = spec.find("**") == std::string::npos ? 79 : 82;
    if (spec.size() > longest) FuzzFailure("a specification longer than a DOS path: " + spec);
    if (!StaysInScratchTree(spec)) return 0;
  }
  if (specs.specs.size() > kEnumeratedSpecs) specs.specs.resize(kEnumeratedSpecs);
  LineTemplate read;
  CoreStatus failure;
  if (ReadTemplate("TAGS.TXT", &read, &failure) != 0) {
    FuzzFailure("the tree's template cannot be read");
    return 0;
  }
  TextOutputStream extractFile;
  OpenScratchExtract(&extractFile);
  auto passed = std::make_unique<PassedDrawings>(&read, &extractFile);
  EnumerateSpecs(&specs, &passed->enumeration);
  CloseScratchExtract(&extractFile);
  return 0;
}

#ifdef TAGSIFT_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzDrawingArgument(data, size);
}
#endif
