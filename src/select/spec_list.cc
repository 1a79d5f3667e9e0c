#include "select/spec_list.h"

#include <cstring>
#include <new>

#include "dos/path.h"
#include "select/drawing_spec.h"
#include "select/subdirectory_mark.h"

namespace {

constexpr const char kSeparators[] = "; /";

/// Rejects a specification longer than a DOS path, to be shown as given.
int RejectOverlongSpec(const char* text, size_t length, CoreStatus* rejection) {
  try {
    rejection->name.assign(text, length);
  } catch (const std::bad_alloc&) {
    return rejection->code = 6;
  }
  return rejection->code = kSpecTooLong;
}

/// Completes, keeps and validates the specification of `length` characters at `text`. One with
/// the subdirectory mark is completed and validated without it and kept with it.
int TakeSpecification(const char* text, size_t length, DrawingSpecList* list,
                      CoreStatus* rejection) {
  if (LengthWithoutMark(text, length) > static_cast<size_t>(kDosPathSize - 1)) {
    return RejectOverlongSpec(text, length, rejection);
  }
  char spec[kDosPathSize];
  bool marked = TakeSubdirectoryMark(text, length, spec);
  CapturedSpec captured;
  CaptureDriveDir(spec, &captured);
  if (!ApplySpecDefaults(spec)) return RejectOverlongSpec(text, length, rejection);
  int appended = 0;
  if (marked) {
    char markedSpec[kMarkedSpecSize];
    PutSubdirectoryMark(spec, markedSpec);
    appended = AppendSpec(list, markedSpec);
  } else {
    appended = AppendSpec(list, spec);
  }
  if (appended != 0) return rejection->code = appended;
  const char* offending = nullptr;
  int code = ValidateSpec(spec, captured, &offending);
  if (code == 0) return 0;
  // The rejected specification is shown as it is kept, with its mark.
  try {
    rejection->name = marked ? list->specs.back().c_str() : offending;
  } catch (const std::bad_alloc&) {
    return rejection->code = 6;
  }
  return rejection->code = code;
}

}  // namespace

int ParseDrawingSpecs(char* argument, DrawingSpecList* list, CoreStatus* rejection) {
  *rejection = CoreStatus{};
  if (!argument[0]) return 0;
  DosUpperCase(argument);
  const char* at = argument;
  while (*at) {
    if (strchr(kSeparators, *at)) {
      ++at;
      continue;
    }
    size_t length = strcspn(at, kSeparators);
    if (int code = TakeSpecification(at, length, list, rejection)) return code;
    at += length;
  }
  return 0;
}

int AppendSpec(DrawingSpecList* list, const char* text) {
  std::string copy;
  try {
    copy = text;
  } catch (const std::bad_alloc&) {
    return 6;
  }
  try {
    list->specs.push_back(std::move(copy));
  } catch (const std::bad_alloc&) {
    return 5;
  }
  return 0;
}
