// Writes the archive that the cluster tests split by its top-level folders:
//   make_sharded_archive DIR
// DIR (made if missing) gets folders with blanks and both letter cases in their names, one with
// a subfolder, each holding drawings of every version. Every insertion's attributes name its
// drawing and its place in it, so that parts put together in a wrong order, twice or not at all
// cannot give the extract of one run over the whole archive.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "drawing_writer/drawing_writer.h"

namespace {

struct Folder {
  const char* name;
  int drawings;
};

// Byte order puts upper case first: "B 2" and "Zone" come before "a-1".
constexpr Folder kFolders[] = {{"Area 01", 3}, {"Area 01/Level 2", 2},
                               {"Area 02", 4}, {"B 2", 1},
                               {"Zone", 2},    {"a-1", 3},
                               {"b", 2},       {"zz", 5}};

bool MakeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

/// A drawing of `version` with `count` insertions of PART, each with the attributes REF (where
/// the insertion is) and QTY.
Drawing ShardDrawing(int16_t version, const std::string& where, int count) {
  Drawing drawing;
  drawing.version = version;
  AddBlockRecord(&drawing, "PART");
  AddLayerRecord(&drawing, "0");
  for (int insertion = 1; insertion <= count; ++insertion) {
    AddInsert(&drawing, 0, 10.0 * insertion, 2.5 * version, true);
    AddAttrib(&drawing, "REF", where + " #" + std::to_string(insertion));
    AddAttrib(&drawing, "QTY", std::to_string(insertion * (version + 1)));
    AddSeqend(&drawing);
  }
  return drawing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sharded_archive DIR\n");
    return 2;
  }
  const std::string root = argv[1];
  if (!MakeFolder(root)) {
    std::perror(root.c_str());
    return 1;
  }
  int serial = 0;
  for (const Folder& folder : kFolders) {
    const std::string dir = root + "/" + folder.name;
    if (!MakeFolder(dir)) {
      std::perror(dir.c_str());
      return 1;
    }
    for (int drawing = 0; drawing < folder.drawings; ++drawing, ++serial) {
      const std::string name = "D" + std::to_string(drawing) + (drawing % 2 ? ".dwg" : ".DWG");
      const std::string where = std::string(folder.name) + "/" + name;
      if (!WriteDrawingFile(dir + "/" + name, ShardDrawing(static_cast<int16_t>(serial % 5), where,
                                                           1 + serial % 3))) {
        std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
        return 1;
      }
    }
  }
  return 0;
}
