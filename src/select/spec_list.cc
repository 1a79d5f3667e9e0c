#include "select/spec_list.h"

#include <cstring>
#include <new>

#include "base/error_exit.h"
#include "dos/path.h"
#include "select/drawing_spec.h"
#include "select/subdirectory_mark.h"

DrawingSpecList drawingSpecs;

namespace {

constexpr const char kSeparators[] = "; /";

/// The specification being parsed; a rejected one stays here for the error exit to show.
char specBuffer[kDosPathSize];

/// A specification too long for specBuffer, kept whole for the error exit to show.
std::string overlongSpec;

/// Ends the run for a specification longer than a DOS path, showing it as given.
[[noreturn]] void RejectOverlongSpec(const char* text, size_t length) {
  try {
    overlongSpec.assign(text, length);
  } catch (const std::bad_alloc&) {
    ErrorExit(6);
  }
  offendingName = overlongSpec.c_str();
  ErrorExit(kSpecTooLong);
}

/// Completes, keeps and validates the specification of `length` characters at `text`. One with
/// the subdirectory mark is completed and validated without it and kept with it.
void TakeSpecification(const char* text, size_t length) {
  if (LengthWithoutMark(text, length) > static_cast<size_t>(kDosPathSize - 1)) {
    RejectOverlongSpec(text, length);
  }
  bool marked = TakeSubdirectoryMark(text, length, specBuffer);
  CaptureDriveDir(specBuffer);
  if (!ApplySpecDefaults(specBuffer)) RejectOverlongSpec(text, length);
  if (marked) {
    char markedSpec[kMarkedSpecSize];
    PutSubdirectoryMark(specBuffer, markedSpec);
    AppendSpec(&drawingSpecs, markedSpec);
  } else {
    AppendSpec(&drawingSpecs, specBuffer);
  }
  int code = ValidateSpec(specBuffer);
  if (code == 0) return;
  // The rejected specification is shown as it is kept, with its mark.
  if (marked) offendingName = drawingSpecs.specs.back().c_str();
  ErrorExit(code);
}

}  // namespace

void ParseDrawingSpecs(char* argument) {
  if (!argument[0]) return;
  DosUpperCase(argument);
  const char* at = argument;
  while (*at) {
    if (strchr(kSeparators, *at)) {
      ++at;
      continue;
    }
    size_t length = strcspn(at, kSeparators);
    TakeSpecification(at, length);
    at += length;
  }
}

void AppendSpec(DrawingSpecList* list, const char* text) {
  std::string copy;
  try {
    copy = text;
  } catch (const std::bad_alloc&) {
    ErrorExit(6);
  }
  try {
    list->specs.push_back(std::move(copy));
  } catch (const std::bad_alloc&) {
    ErrorExit(5);
  }
}

void FreeSpecList(DrawingSpecList* list) { std::vector<std::string>().swap(list->specs); }
