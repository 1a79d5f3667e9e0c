// Drawings that change under the run. One vanishes between the directory search and its
// opening: the run's hand-over of a found drawing is overridden so that the file is removed
// just before the run opens it. The run then ends with code 3 after naming the drawing, and
// the lines of the drawings before it stay in the extract file. Another is replaced right after
// it was opened: the opening of files is wrapped as well, and the pass reads the file it opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "drawing_writer/drawing_writer.h"
#include "extract/drawing_engine.h"
#include "run/classic_drawing.h"
#include "select/enumeration.h"
#include "select/spec_list.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "template/template.h"

/// The drawing (its DOS path) that is replaced by `replacementFile` right after it is opened,
/// and how many times it was opened.
std::string replacedDrawing, replacementFile, replacedFile;
int replacedDrawingOpens = 0;

extern "C" int __real__Z21OpenDosFileForReadingPKc(const char* dosPath);

extern "C" int __wrap__Z21OpenDosFileForReadingPKc(const char* dosPath) {
  const int handle = __real__Z21OpenDosFileForReadingPKc(dosPath);
  if (dosPath == replacedDrawing) {
    ++replacedDrawingOpens;
    rename(replacementFile.c_str(), replacedFile.c_str());
  }
  return handle;
}

namespace {

/// A classic run that removes the drawing `vanishingDrawing` (its DOS path; its file
/// `vanishingFile`) when it is found, before the run opens it.
struct VanishingRun : ClassicRun {
  void Drawing(const char* path, const std::string& hostPath) override {
    if (path == vanishingDrawing) unlink(vanishingFile.c_str());
    ClassicRun::Drawing(path, hostPath);
  }
  std::string vanishingDrawing, vanishingFile;
};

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
    auto run = std::make_unique<VanishingRun>();
    run->vanishingDrawing = "C:B.DWG";
    run->vanishingFile = "B.DWG";  // in the current directory, the scratch directory
    char argument[] = "*";
    DrawingSpecList specs;
    CoreStatus rejection;
    CoreStatus failure;
    if (ParseDrawingSpecs(argument, &specs, &rejection) != 0) _exit(125);
    if (ReadTemplate("TAGS.TXT", &run->lineTemplate, &failure) != 0) _exit(125);
    if (!CreateTextOutput(&run->extractFile, "OUT.TXT")) _exit(125);
    if (!StartDrawingEngine(&run->engine, 4)) _exit(125);
    run->enumeration.found = run.get();
    EnumerateSpecs(&specs, &run->enumeration);
    FinishEnumeratedDrawings(run.get());
  });
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.standardOutput, "\nError opening file C:B.DWG\nERROR(3):  ");
  EXPECT_EQ(result.standardError, "\r\rCan't open input file!\n\n\nPress any key to continue....");
  EXPECT_EQ(ReadFileContent(JoinPath(scratch.path, "OUT.TXT")), "A     \r\n");
  EXPECT_TRUE(PathExists(JoinPath(scratch.path, "C.DWG")));
}

/// An insertion of PART whose attribute `value` lies in the extras area, reached by a jump.
Drawing DrawingWithAttributeInTheExtras(const std::string& value) {
  Drawing drawing;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  AddInsert(&drawing, 0, 1.0, 2.0, true);
  AddJump(&drawing, ToExtras(0));
  drawing.extras.push_back(MakeAttrib(drawing.version, "TAG", value));
  drawing.extras.push_back(MakeSeqend());
  AddJump(&drawing, ToMain(2), true);  // to the end of the entities section
  return drawing;
}

// The header and the entities section are read through one stream, the extras area through
// another: both read the drawing that was opened, not the file that took its name.
TEST(ReplacedDrawingTest, ADrawingReplacedAfterItWasOpenedIsReadAsOpened) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  ASSERT_TRUE(WriteFileContent(JoinPath(scratch.path, "TAGS.TXT"), "TAG C009000\r\n"));
  ASSERT_TRUE(WriteDrawingFile(JoinPath(scratch.path, "PLAN.DWG"),
                               DrawingWithAttributeInTheExtras("ORIGINAL")));
  ASSERT_TRUE(WriteDrawingFile(JoinPath(scratch.path, "NEW.DWG"),
                               DrawingWithAttributeInTheExtras("REPLACED")));
  ProgramResult result = RunInChildProcess(scratch.path, [] {
    replacedDrawing = "C:PLAN.DWG";
    replacementFile = "NEW.DWG";
    replacedFile = "PLAN.DWG";
    auto run = std::make_unique<ClassicRun>();
    CoreStatus failure;
    if (ReadTemplate("TAGS.TXT", &run->lineTemplate, &failure) != 0) _exit(125);
    if (!CreateTextOutput(&run->extractFile, "OUT.TXT")) _exit(125);
    if (!StartDrawingEngine(&run->engine, 1)) _exit(125);
    run->Drawing(replacedDrawing.c_str(), "");  // opened by its DOS path when it is found
    FinishEnumeratedDrawings(run.get());
    CloseTextOutput(&run->extractFile);
    _exit(replacedDrawingOpens);
  });
  EXPECT_EQ(result.status, 1);  // opened once
  EXPECT_EQ(ReadFileContent(JoinPath(scratch.path, "OUT.TXT")), "ORIGINAL \r\n");
  EXPECT_FALSE(PathExists(JoinPath(scratch.path, "NEW.DWG")));  // it did replace the drawing
}

}  // namespace
