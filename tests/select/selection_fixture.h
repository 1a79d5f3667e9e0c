#pragma once
// A scratch directory in which the drawing argument is parsed and enumerated in a child
// process, handing what it finds to a recorder that only writes the paths it gets, one per line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "dos/host_path.h"
#include "select/enumeration.h"
#include "select/spec_list.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

/// Writes every path it is given to standard output, one per line, and marks a path that is not
/// the one in the enumeration's currentDrawingPath or whose host path is not the one the path
/// resolves to; messages go to standard output as they come.
class RecordedDrawings : public FoundDrawings {
 public:
  RecordedDrawings() { enumeration.found = this; }
  void Drawing(const char* path, const std::string& hostPath) override {
    const bool current = strcmp(path, enumeration.currentDrawingPath) == 0;
    std::string resolved;
    struct stat found = {}, opened = {};
    const bool leadsThere = ResolveDosPath(path, &resolved) &&
                            stat(resolved.c_str(), &found) == 0 &&
                            stat(hostPath.c_str(), &opened) == 0 && found.st_dev == opened.st_dev &&
                            found.st_ino == opened.st_ino;
    printf("%s%s%s\n", path, current ? "" : " (not currentDrawingPath)",
           leadsThere ? "" : (" (host path " + hostPath + ")").c_str());
  }
  void Message(std::string text) override { fputs(text.c_str(), stdout); }
  Enumeration enumeration;
};

class SelectionTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }

  std::string File(const std::string& name) const { return JoinPath(scratch.path, name); }

  /// Parses `argument` and enumerates the specifications in a child process; its standard
  /// output is the paths given to the run.
  ProgramResult ParseAndEnumerate(const std::string& argument) {
    return RunInChildProcess(scratch.path, [&] {
      std::string text = argument;
      DrawingSpecList specs;
      CoreStatus rejection;
      if (ParseDrawingSpecs(text.data(), &specs, &rejection) != 0) {
        printf("rejected %d %s\n", rejection.code, rejection.name.c_str());
        return;
      }
      RecordedDrawings recorded;
      EnumerateSpecs(&specs, &recorded.enumeration);
    });
  }

  ScratchDirectory scratch;
};
