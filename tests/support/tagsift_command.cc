// The tagsift under test and the command line that starts it, the same on every host.
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

bool EndsInExe(const std::string& program) {
  if (program.size() < 4) return false;
  std::string end = program.substr(program.size() - 4);
  // Folds only A to Z, whatever the locale, so that .EXE matches too.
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
  // Asks for at least one character before the extension: a bare .exe does not count.
  return program.size() > 4 && EndsInExe(program);
}

std::string PathForTagsift(const std::string& hostPath) {
  const bool underWine = getenv("TAGSIFT_LAUNCHER") != nullptr && TagsiftIsWindowsBuild();
  // With a launcher set and a Windows program, /tmp/a becomes Z:/tmp/a. Relative and empty paths
  // pass unchanged, as does every path otherwise.
  return underWine && !hostPath.empty() && hostPath[0] == '/' ? "Z:" + hostPath : hostPath;
}

std::vector<std::string> TagsiftCommand() {
  std::vector<std::string> command;
  const char* launcher = getenv("TAGSIFT_LAUNCHER");
  if (launcher != nullptr) {
    std::string word;
    // The terminating NUL is handled like a blank, so the last word is stored before the loop
    // ends. Runs of blanks give no empty words. Quotes have no special meaning, so a launcher path
    // with a blank in it is split.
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

ProgramResult RunTagsiftBinary(const std::vector<std::string>& arguments,
                               const std::string& workingDir, int timeoutSeconds) {
  std::vector<std::string> args = TagsiftCommand();
  args.insert(args.end(), arguments.begin(), arguments.end());
  return RunProgram(args, workingDir, timeoutSeconds);
}
