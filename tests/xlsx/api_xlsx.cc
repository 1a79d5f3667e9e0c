// The library's xlsx sink from a program of its own:
//   api_xlsx TEMPLATE OUTPUT PATH...
// extracts PATH... into the workbook OUTPUT through tagsift::XlsxSink, and says each warning on
// the error stream as the command line does (and what Finish says). Exit status 0, or 1 when
// the workbook failed.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tagsift/xlsx.h"

namespace {

struct SayingSink : tagsift::Sink {
  bool Warning(const tagsift::Status& warning) override {
    std::fprintf(stderr, "tagsift: warning: %s\n", warning.text.c_str());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: api_xlsx TEMPLATE OUTPUT PATH...\n");
    return 2;
  }
  std::ifstream templateFile(argv[1], std::ios::binary);
  std::stringstream text;
  text << templateFile.rdbuf();
  tagsift::Template tmpl;
  if (tagsift::ReadTemplate(text.str(), &tmpl).fatal()) return 2;
  std::vector<tagsift::Source> sources;
  for (int arg = 3; arg < argc; ++arg) sources.push_back(tagsift::Source::Path(argv[arg]));
  std::ofstream output(argv[2], std::ios::binary);
  SayingSink saying;
  tagsift::XlsxSink sink(
      tmpl,
      [&output](std::string_view bytes) {
        output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(output);
      },
      &saying);
  tagsift::Extract(tmpl, sources, tagsift::Settings{}, sink);
  const tagsift::Status finished = sink.Finish();
  if (!finished.ok()) std::fprintf(stderr, "api_xlsx: %s\n", finished.text.c_str());
  return finished.fatal() ? 1 : 0;
}
