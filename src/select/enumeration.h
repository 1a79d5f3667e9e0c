#pragma once
// The drawing enumeration: every drawing file that matches each drawing specification, in list
// order and directory order, handed to the run as it is found, which reads them and has them
// written in that order.
#include <string>

#include "dos/directory_identity.h"
#include "dos/path.h"
#include "select/drawing_spec.h"
#include "select/spec_list.h"

/// Where the enumeration hands what it finds, in the order it finds it: the run gives it.
class FoundDrawings {
 public:
  /// A drawing found, by its full DOS path ("C:WORK\FLOOR1.DWG"), and the host path that path
  /// leads to, found by the search ("work/Floor1.dwg"): the drawing is opened there.
  virtual void Drawing(const char* path, const std::string& hostPath) = 0;
  /// A message for standard output at this point of the run ("Path too long").
  virtual void Message(std::string text) = 0;

 protected:
  ~FoundDrawings() = default;
};

/// The directories from the subdirectory walk's start down to the one it is in: every level adds
/// at least a one-character name and its "\" to a directory part of at most 65 characters.
inline constexpr int kMaxWalkDepth = (kDosDirSize - 1) / 2;

/// Where the subdirectory walk stands.
struct SubdirectoryWalk {
  char path[kDosPathSize] = "";  // the directory it is in, e.g. "C:ARCHIVE\OLD\"
  DosDirectoryIdentity levels[kMaxWalkDepth + 1] = {};  // from its start down to `path`
  int depth = 0;
  DosPathParts spec = {};  // the name and extension it looks for in every directory
};

/// One enumeration of a run's specifications.
struct Enumeration {
  FoundDrawings* found = nullptr;
  /// The specification being enumerated, completed with the drive, e.g. "C:WORK\*.DWG".
  char currentSpec[kDosPathSize] = "";
  /// The full DOS path of the drawing last found, e.g. "C:WORK\FLOOR1.DWG", which the drawing
  /// is handed on by; it keeps the last drawing's path after the enumeration.
  char currentDrawingPath[kDosPathSize] = "";
  CapturedSpec captured;
  /// A specification that its rebuild found rejected since (a directory made since it was
  /// checked); nullptr when none. Shown by the run when it ends on an error.
  const char* offendingName = nullptr;
  SubdirectoryWalk walk;
};

/// Runs EnumerateSpec on every specification of `list`, from the first to the last. One kept
/// with the subdirectory mark ("WORK\**\*.DWG") is enumerated without it and then in every
/// directory below its own.
void EnumerateSpecs(const DrawingSpecList* list, Enumeration* enumeration);

/// Hands every ordinary file that matches `spec` to enumeration->found, in directory order. A
/// specification that matches nothing produces nothing.
void EnumerateSpec(const char* spec, Enumeration* enumeration);

/// EnumerateSpec for a specification that carries its drive and whose directory part is known
/// to name a directory, as the subdirectory walk forms them ("C:WORK\OLD\*.DWG"): its pattern
/// is never taken for a directory, even when the first entry it matches is one.
void EnumerateDirectorySpec(const char* spec, Enumeration* enumeration);
