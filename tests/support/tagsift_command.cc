// The tagsift under test and the command line that starts it, the same on every host.
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

bool EndsInExe(const std::string& program) {
  if (program.size() < 4) return false;
  std::string end = program.substr(program.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".exe";
}

}  // namespace

const char* TagsiftBinary() {
  const char* program = getenv("TAGSIFT_PROGRAM");
  return program != nullptr && *program != '\0' ? program : TAGSIFT_BINARY;
}

bool TagsiftIsWindowsBuild() {
  std::string program = TagsiftBinary();
  return program.size() > 4 && EndsInExe(program);
}

std::vector<std::string> TagsiftCommand() {
  std::vector<std::string> command;
  const char* launcher = getenv("TAGSIFT_LAUNCHER");
  if (launcher != nullptr) {
    std::string word;
    for (const char* p = launcher;; ++p) {
      if (*p == '\0' || *p == ' ') {
        if (!word.empty()) command.push_back(word);
        word.clear();
        if (*p == '\0') break;
      } else {
        word += *p;
      }
    }
  }
  command.push_back(TagsiftBinary());
  return command;
}

std::string WithoutConsoleCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

ProgramResult RunTagsiftBinary(const std::vector<std::string>& arguments,
                               const std::string& workingDir, int timeoutSeconds) {
  std::vector<std::string> args = TagsiftCommand();
  args.insert(args.end(), arguments.begin(), arguments.end());
  ProgramResult result = RunProgram(args, workingDir, timeoutSeconds);
  // Run from another host through the launcher; on Windows RunProgram gives LF already.
  if (TagsiftIsWindowsBuild() && getenv("TAGSIFT_LAUNCHER") != nullptr) {
    result.standardOutput = WithoutConsoleCarriageReturns(result.standardOutput);
    result.standardError = WithoutConsoleCarriageReturns(result.standardError);
  }
  return result;
}
