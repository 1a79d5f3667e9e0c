// A drawing that vanishes between the directory search and its opening: the drawing pass is
// wrapped (the linker's --wrap) so that the file is removed just before the real pass opens it.
// The run then ends with code 3 after naming the drawing, and the lines of the drawings before
// it stay in the extract file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/run_state.h"
#include "drawing_writer/drawing_writer.h"
#include "select/enumeration.h"
#include "select/spec_list.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "template/template.h"

/// The drawing (its DOS path) that the wrapped pass removes before it opens it, and its file.
std::string vanishingDrawing, vanishingFile;

// The linker's names for the real drawing pass and for its wrapper, which every call from the
// enumeration reaches instead (-Wl,--wrap=_Z14ExtractDrawingPKc, the mangled ExtractDrawing).
extern "C" void __real__Z14ExtractDrawingPKc(const char* path);

extern "C" void __wrap__Z14ExtractDrawingPKc(const char* path) {
  if (path == vanishingDrawing) unlink(vanishingFile.c_str());
  __real__Z14ExtractDrawingPKc(path);
}

namespace {

void WriteTaggedDrawing(const std::string& path, const std::string& value) {
  ASSERT_TRUE(WriteDrawingFile(path, TaggedDrawing("TAG", value)));
}

TEST(VanishingDrawingTest, DrawingGoneAfterTheSearchEndsTheRunAndEarlierLinesStay) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  ASSERT_TRUE(WriteFileContent(JoinPath(scratch.path, "TAGS.TXT"), "TAG C006000\r\n"));
  for (const char* name : {"A", "B", "C"}) {
    WriteTaggedDrawing(JoinPath(scratch.path, std::string(name) + ".DWG"), name);
  }
  ProgramResult result = RunInChildProcess(scratch.path, [] {
    vanishingDrawing = "C:B.DWG";
    vanishingFile = "B.DWG";  // in the current directory, the scratch directory
    char argument[] = "*";
    ParseDrawingSpecs(argument);
    if (ReadTemplate("TAGS.TXT") != 0 || !CreateTextOutput(&extractFile, "OUT.TXT")) _exit(125);
    EnumerateSpecs(&drawingSpecs);
  });
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.standardOutput, "\nError opening file C:B.DWG\nERROR(3):  ");
  EXPECT_EQ(result.standardError, "\r\rCan't open input file!\n\n\nPress any key to continue....");
  EXPECT_EQ(ReadFileContent(JoinPath(scratch.path, "OUT.TXT")), "A     \r\n");
  EXPECT_TRUE(PathExists(JoinPath(scratch.path, "C.DWG")));
}

}  // namespace
