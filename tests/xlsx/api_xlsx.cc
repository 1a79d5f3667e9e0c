// The library's xlsx sink from a program of its own:
//   api_xlsx [--codepage NAME] TEMPLATE OUTPUT PATH...
//   api_xlsx --tags OUTPUT PATH...
// extracts PATH... (or takes their tag inventory) into the workbook OUTPUT through
// tagsift::XlsxSink, and says each warning on the error stream as the command line does (and
// what Finish says). Exit status 0, or 1 when the workbook failed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tagsift/xlsx.h"

namespace {

struct SayingSink : tagsift::Sink {
  bool Warning(const tagsift::Status& warning) override {
    std::fprintf(stderr, "tagsift: %s%s\n", warning.ok() ? "" : "warning: ", warning.text.c_str());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool tags = arg < argc && std::strcmp(argv[arg], "--tags") == 0;
  tagsift::Settings settings;
  if (tags) {
    ++arg;
  } else if (arg + 1 < argc && std::strcmp(argv[arg], "--codepage") == 0) {
    settings.codepage = argv[arg + 1];
    arg += 2;
  }
  if (argc - arg < (tags ? 2 : 3)) {
    std::fprintf(stderr,
                 "usage: api_xlsx [--codepage NAME] TEMPLATE OUTPUT PATH...\n"
                 "       api_xlsx --tags OUTPUT PATH...\n");
    return 2;
  }
  tagsift::Template tmpl;
  if (!tags) {
    std::ifstream templateFile(argv[arg++], std::ios::binary);
    std::stringstream text;
    text << templateFile.rdbuf();
    if (tagsift::ReadTemplate(text.str(), &tmpl).fatal()) return 2;
  }
  std::ofstream output(argv[arg++], std::ios::binary);
  std::vector<tagsift::Source> sources;
  for (; arg < argc; ++arg) sources.push_back(tagsift::Source::Path(argv[arg]));
  auto write = [&output](std::string_view bytes) {
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(output);
  };
  SayingSink saying;
  tagsift::XlsxOptions options;
  options.codepage = settings.codepage;
  std::unique_ptr<tagsift::XlsxSink> sink =
      tags ? std::make_unique<tagsift::XlsxSink>(write, &saying)
           : std::make_unique<tagsift::XlsxSink>(tmpl, write, &saying, options);
  if (tags) {
    tagsift::TagInventory inventory;
    tagsift::Inventory(sources, settings, &inventory, sink.get());
    sink->Rows(inventory);
  } else {
    tagsift::Extract(tmpl, sources, settings, *sink);
  }
  const tagsift::Status finished = sink->Finish();
  if (!finished.ok()) std::fprintf(stderr, "api_xlsx: %s\n", finished.text.c_str());
  return finished.fatal() ? 1 : 0;
}
