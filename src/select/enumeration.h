#pragma once
// The drawing enumeration: every drawing file that matches each drawing specification, in list
// order and directory order, goes to the drawing engine, which reads them and has them written
// in that order.
#include "dos/path.h"
#include "select/spec_list.h"

struct DrawingEngine;

/// The specification being enumerated, completed with the drive, e.g. "C:WORK\*.DWG".
extern char currentSpec[kDosPathSize];

/// The full DOS path of the drawing last found, e.g. "C:WORK\FLOOR1.DWG". Written before the
/// drawing is handed to the engine; it keeps the last drawing's path after the enumeration.
extern char currentDrawingPath[kDosPathSize];

/// Runs EnumerateSpec on every specification of `list`, from the first to the last. One kept
/// with the subdirectory mark ("WORK\**\*.DWG") is enumerated without it and then, with
/// extractSettings.walkSubdirectories on, in every directory below its own.
void EnumerateSpecs(const DrawingSpecList* list, DrawingEngine* engine);

/// Hands every ordinary file that matches `spec` to SubmitEnumeratedDrawing, in directory
/// order. A specification that matches nothing produces nothing.
void EnumerateSpec(const char* spec, DrawingEngine* engine);

/// EnumerateSpec for a specification that carries its drive and whose directory part is known
/// to name a directory, as the subdirectory walk forms them ("C:WORK\OLD\*.DWG"): its pattern
/// is never taken for a directory, even when the first entry it matches is one.
void EnumerateDirectorySpec(const char* spec, DrawingEngine* engine);
