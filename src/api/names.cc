// The names of the library's enumerations, and its texts as the command line shows them.
#include "base/shown_text.h"
#include "tagsift/tagsift.h"

namespace tagsift {

// Gives fixed lower camel case names for status codes, severities and drawing states, and passes
// text on to the base library's ShownText. The names are string literals, so callers may keep the
// pointers and need not free them. The switches have no default label, which lets a compiler warn
// when an enumerator is added without a name.
const char* Name(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return "ok";
    case StatusCode::kTemplateLine:
      return "templateLine";
    case StatusCode::kNoColumn:
      return "noColumn";
    case StatusCode::kSetting:
      return "setting";
    case StatusCode::kPath:
      return "path";
    case StatusCode::kDrawingSkipped:
      return "drawingSkipped";
    case StatusCode::kTagUnmatched:
      return "tagUnmatched";
    case StatusCode::kNoLine:
      return "noLine";
    case StatusCode::kTagLeftOut:
      return "tagLeftOut";
    case StatusCode::kCodepage:
      return "codepage";
    case StatusCode::kNotANumber:
      return "notANumber";
    case StatusCode::kOutOfMemory:
      return "outOfMemory";
    case StatusCode::kThreads:
      return "threads";
    case StatusCode::kStopped:
      return "stopped";
    case StatusCode::kValueCut:
      return "valueCut";
    case StatusCode::kOutput:
      return "output";
    case StatusCode::kTemplateFile:
      return "templateFile";
    case StatusCode::kNextSheet:
      return "nextSheet";
  }
  // Reached only by a value that is none of the enumerators above.
  return "unknown";
}

const char* Name(Severity severity) {
  switch (severity) {
    case Severity::kOk:
      return "ok";
    case Severity::kWarn:
      return "warn";
    case Severity::kFatal:
      break;
  }
  // Serves kFatal and also a value outside the enumeration, so an unexpected severity reads as the
  // gravest one.
  return "fatal";
}

const char* Name(DrawingState state) {
  switch (state) {
    case DrawingState::kRead:
      return "read";
    case DrawingState::kDamaged:
      return "damaged";
    case DrawingState::kSkipped:
      break;
  }
  return "skipped";
}

// The leading :: is needed: without it the call would find this function itself and recurse
// without end.
std::string ShownText(std::string_view text) { return ::ShownText(text); }

}  // namespace tagsift
