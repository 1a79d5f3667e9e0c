// Writes the benchmark drawings on the drawing writer:
//   make_bench_drawings big PATH [GROUPS]   one AC1009 drawing (B1): GROUPS groups of fifteen
//                                           entities, each group one insertion with 4 attributes
//   make_bench_drawings archive DIR [COUNT] COUNT small drawings of mixed versions (B2)
// Both print the number of extract lines that the benchmark template must give.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawing_writer/drawing_writer.h"

namespace {

constexpr int kBlockCount = 2000;
constexpr int kLayerCount = 200;
constexpr int kGroupsPerJump = 1000;  // a jump into the extras area after so many groups

// The attribute tags of the benchmark template; every insertion carries four of them.
constexpr const char* kTags[6] = {"PART_NO", "DESC", "QTY", "WEIGHT", "MAKER", "LENGTH"};
constexpr bool kNumericTag[6] = {false, false, true, true, false, true};

/// A small deterministic generator, so that every run makes the same bytes.
struct Random {
  uint64_t state = 0x9E3779B97F4A7C15ull;
};

uint32_t Next(Random* random) {
  random->state = random->state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(random->state >> 33);
}

double Coordinate(Random* random) { return (Next(random) % 2000000) / 100.0 - 5000.0; }

/// The values an attribute of `tag` gets, different for every insertion.
std::string AttributeValue(int tag, uint32_t serial) {
  char text[40];
  switch (tag) {
    case 0:
      std::snprintf(text, sizeof text, "P-%06u", serial);
      break;
    case 1:
      std::snprintf(text, sizeof text, "Valve DN%u series %u", 50 + serial % 250, serial % 97);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%u", 1 + serial % 40);
      break;
    case 3:
      std::snprintf(text, sizeof text, "%u.%02u", serial % 5000, serial % 100);
      break;
    case 4:
      std::snprintf(text, sizeof text, "MAKER%03u", serial % 300);
      break;
    default:
      std::snprintf(text, sizeof text, "-%u.%03u", serial % 900, serial % 1000);
      break;
  }
  return text;
}

/// What every entity of a drawing shares: its layer, a counting handle, extended data on one
/// entity in ten.
struct EntityStamp {
  int16_t version = 4;
  uint32_t serial = 0;  // entities stamped so far
  bool handles = true;
};

void Stamp(EntityStamp* stamp, WriterEntity* entity, int16_t layerCount) {
  ++stamp->serial;
  entity->layerIndex = static_cast<int16_t>(stamp->serial % layerCount);
  if (stamp->handles) {
    const uint32_t handle = stamp->serial + 0x20;
    entity->handle = Bytes{static_cast<uint8_t>(handle >> 16), static_cast<uint8_t>(handle >> 8),
                           static_cast<uint8_t>(handle)};
  }
  if (stamp->serial % 10 == 0) {
    EedApplication(entity, 1);
    EedString(entity, "BENCH DATA");
    EedControl(entity, true);
    EedReal(entity, 40, stamp->serial * 0.5);
    EedPoint(entity, 10, 1.0, 2.0, 3.0);
    EedControl(entity, false);
  }
  if (stamp->serial % 7 == 0) entity->color = static_cast<uint8_t>(1 + stamp->serial % 255);
}

WriterEntity MakeText(int16_t version, Random* random, const std::string& text) {
  WriterEntity entity;
  entity.type = 7;
  PutPoint(&entity, Coordinate(random), Coordinate(random));
  PutDouble(&entity, 2.5);
  PutString(&entity, text);
  TextOptions options;
  options.rotation = 0.25;
  PutTextOptions(&entity, version, 1, options);
  return entity;
}

WriterEntity MakeCircle(Random* random) {
  WriterEntity entity;
  entity.type = 3;
  PutPoint(&entity, Coordinate(random), Coordinate(random));
  PutDouble(&entity, 1.0 + Next(random) % 100);
  return entity;
}

WriterEntity MakeArc(Random* random) {
  WriterEntity entity;
  entity.type = 8;
  PutPoint(&entity, Coordinate(random), Coordinate(random));
  PutDouble(&entity, 1.0 + Next(random) % 100);
  PutDouble(&entity, 0.5);
  PutDouble(&entity, 2.5);
  return entity;
}

WriterEntity MakePolyline() {
  WriterEntity entity;
  entity.type = 19;
  entity.optionFlags = 0x01;
  PutByte(&entity, 1);  // closed
  return entity;
}

WriterEntity MakeVertex(Random* random) {
  WriterEntity entity;
  entity.type = 20;
  PutPoint(&entity, Coordinate(random), Coordinate(random));
  return entity;
}

/// A linear dimension with its text, as AC1003 and later store it.
WriterEntity MakeDimension(int16_t version, Random* random) {
  WriterEntity entity;
  entity.type = 23;
  entity.optionFlags = 0x0002 | 0x0004 | 0x0008 | 0x0010;
  PutInt16(&entity, 0);
  PutPoint(&entity, Coordinate(random), Coordinate(random));
  if (version >= 3) PutDouble(&entity, 0.0);
  PutPoint(&entity, Coordinate(random), Coordinate(random));
  PutByte(&entity, 0);
  PutString(&entity, "<>");
  for (int point = 0; point < 2; ++point) {
    PutPoint(&entity, Coordinate(random), Coordinate(random));
    if (version >= 3) PutDouble(&entity, 0.0);
  }
  return entity;
}

/// Appends one record to whichever list the generator is filling.
struct EntitySink {
  DrawingFileWriter* file = nullptr;  // streamed: the big drawing
  Drawing* drawing = nullptr;         // in memory: the small drawings
};

void Emit(EntitySink* sink, EntityStamp* stamp, WriterEntity entity, int16_t layerCount) {
  Stamp(stamp, &entity, layerCount);
  if (sink->file) {
    AppendDrawingEntity(sink->file, entity);
  } else {
    sink->drawing->entities.push_back(std::move(entity));
  }
}

/// One insertion of a block with four of the six tags and its SEQEND.
void EmitPart(EntitySink* sink, EntityStamp* stamp, Random* random, int16_t blockCount,
              int16_t layerCount) {
  const int16_t version = stamp->version;
  const uint32_t serial = stamp->serial;
  InsertOptions options;
  options.rotation = (serial % 8) * 0.7853981633974483;
  if (serial % 3 == 0) options.scaleX = options.scaleY = 2.0;
  const double x = Coordinate(random), y = Coordinate(random);
  Emit(sink, stamp,
       MakeInsert(version, static_cast<int16_t>(Next(random) % blockCount), x, y, true, options),
       layerCount);
  for (int k = 0; k < 4; ++k) {
    const int tag = static_cast<int>((serial + k) % 6);
    Emit(sink, stamp, MakeAttrib(version, kTags[tag], AttributeValue(tag, serial), x, y, 2.5),
         layerCount);
  }
  Emit(sink, stamp, MakeSeqend(), layerCount);
}

/// One group of the big drawing: fourteen drawing entities of mixed types, then a part.
void EmitGroup(EntitySink* sink, EntityStamp* stamp, Random* random) {
  const int16_t version = stamp->version;
  Emit(sink, stamp,
       MakeLine(version, {Coordinate(random), Coordinate(random), 0.0},
                {Coordinate(random), Coordinate(random), 0.0}),
       kLayerCount);
  Emit(sink, stamp, MakeText(version, random, "DETAIL A-A"), kLayerCount);
  Emit(sink, stamp, MakeCircle(random), kLayerCount);
  Emit(sink, stamp, MakeArc(random), kLayerCount);
  Emit(sink, stamp, MakePolyline(), kLayerCount);
  for (int vertex = 0; vertex < 3; ++vertex) Emit(sink, stamp, MakeVertex(random), kLayerCount);
  Emit(sink, stamp, MakeSeqend(), kLayerCount);
  Emit(sink, stamp, MakeDimension(version, random), kLayerCount);
  EmitPart(sink, stamp, random, kBlockCount, kLayerCount);
}

void AddTables(Drawing* drawing, int blocks, int layers) {
  char name[16];
  for (int block = 0; block < blocks; ++block) {
    std::snprintf(name, sizeof name, "BLK%04d", block);
    AddBlockRecord(drawing, name);
  }
  for (int layer = 0; layer < layers; ++layer) {
    std::snprintf(name, sizeof name, "LAYER%03d", layer);
    AddLayerRecord(drawing, name);
  }
}

/// The block definitions of the blocks section: BLOCK, four ATTDEFs, ENDBLK for each block.
void AddBlockDefinitions(Drawing* drawing, int blocks) {
  Drawing scratch;
  scratch.version = drawing->version;
  for (int block = 0; block < blocks; ++block) {
    AddBlock(&scratch, 0.0, 0.0);
    for (int tag = 0; tag < 4; ++tag) AddAttdef(&scratch, 0.0, 0.0, 2.5, "", "?", kTags[tag]);
    AddEndblk(&scratch);
  }
  for (const WriterEntity& entity : scratch.entities) {
    Bytes record = EncodeEntity(*drawing, entity);
    drawing->blocksSection.insert(drawing->blocksSection.end(), record.begin(), record.end());
  }
}

}  // namespace

namespace {

/// Jumps of the big drawing: a jump record in the entities section leads to a few records in
/// the extras area, whose last record jumps back behind it. A jump back names an absolute
/// position in 26 bits, so jumps are only made in the first 64 MB of the file.
constexpr int64_t kLastJumpPosition = 0x03FFFFFF - (1 << 20);

void EmitExtrasVisit(DrawingFileWriter* file, Drawing* drawing, EntityStamp* stamp, Random* random,
                     int64_t* extrasSize) {
  const int64_t position = file->written + static_cast<int64_t>(file->pending.size());
  // The jump record: type byte 18, flags, length 8, the address in the next four bytes.
  const uint32_t address = 0x80000000u | static_cast<uint32_t>(*extrasSize);
  WriterEntity jump;
  jump.type = 13;
  jump.typeByte = 18;
  jump.entityFlags = 0;
  jump.layerIndex = static_cast<int16_t>(address & 0xFFFF);
  jump.optionFlags = static_cast<uint16_t>(address >> 16);
  AppendDrawingEntity(file, jump);

  WriterEntity visited[2] = {MakeCircle(random), MakeArc(random)};
  for (WriterEntity& entity : visited) {
    Stamp(stamp, &entity, kLayerCount);
    *extrasSize += static_cast<int64_t>(EncodeEntity(*drawing, entity).size());
    drawing->extras.push_back(entity);
  }
  JumpTarget back;
  back.rawAddress = static_cast<int32_t>(position + 8);
  AddJump(drawing, back, true);
  *extrasSize += 8;
}

/// The big drawing, streamed to `path`. False when it cannot be written.
bool WriteBigDrawing(const std::string& path, int groups) {
  Drawing drawing;
  drawing.version = 4;
  drawing.handlesEnabled = 1;
  AddTables(&drawing, kBlockCount, kLayerCount);
  AddBlockDefinitions(&drawing, kBlockCount);
  DrawingFileWriter file;
  if (!BeginDrawingFile(&file, path, drawing)) return false;
  EntitySink sink{&file, nullptr};
  EntityStamp stamp;
  Random random;
  int64_t extrasSize = 0;
  for (int group = 0; group < groups; ++group) {
    EmitGroup(&sink, &stamp, &random);
    const int64_t position = file.written + static_cast<int64_t>(file.pending.size());
    // No visit after the last group: its jump back would lead to the end of the section, and
    // no end test is made behind a jump.
    if ((group + 1) % kGroupsPerJump == 0 && group + 1 < groups && position < kLastJumpPosition)
      EmitExtrasVisit(&file, &drawing, &stamp, &random, &extrasSize);
  }
  std::fprintf(stderr, "%s: %lld entities in the entities section\n", path.c_str(),
               static_cast<long long>(file.entityCount));
  return FinishDrawingFile(&file);
}

/// One small drawing of `version`, about `targetSize` bytes; adds its parts to `parts`.
Drawing SmallDrawing(int16_t version, int64_t targetSize, Random* random, long* parts) {
  constexpr int16_t kSmallBlocks = 12, kSmallLayers = 8;
  Drawing drawing;
  drawing.version = version;
  drawing.handlesEnabled = version >= 3 ? 1 : 0;
  AddTables(&drawing, kSmallBlocks, kSmallLayers);
  EntitySink sink{nullptr, &drawing};
  EntityStamp stamp;
  stamp.version = version;
  stamp.handles = version >= 3;
  int64_t size =
      HeaderSize(version, DefaultHeaderExtent(version)) + kSmallBlocks * 45 + kSmallLayers * 41;
  size_t counted = 0;
  while (size < targetSize) {
    Emit(&sink, &stamp,
         MakeLine(version, {Coordinate(random), Coordinate(random), 0.0},
                  {Coordinate(random), Coordinate(random), 0.0}),
         kSmallLayers);
    Emit(&sink, &stamp, MakeCircle(random), kSmallLayers);
    Emit(&sink, &stamp, MakeText(version, random, "NOTE 4"), kSmallLayers);
    if (version >= 1) Emit(&sink, &stamp, MakeDimension(version, random), kSmallLayers);
    EmitPart(&sink, &stamp, random, kSmallBlocks, kSmallLayers);
    ++*parts;
    for (; counted < drawing.entities.size(); ++counted)
      size += static_cast<int64_t>(EncodeEntity(drawing, drawing.entities[counted]).size());
  }
  return drawing;
}

/// `count` small drawings D0000000.DWG ... in `directory`. False when one cannot be written.
bool WriteArchive(const std::string& directory, int count, long* parts) {
  Random random;
  for (int serial = 0; serial < count; ++serial) {
    const int16_t version = static_cast<int16_t>(serial % 5);
    const int64_t targetSize = 2048 + Next(&random) % (18 * 1024 - 1024);
    char name[32];
    std::snprintf(name, sizeof name, "/D%07d.DWG", serial);
    if (!WriteDrawingFile(directory + name, SmallDrawing(version, targetSize, &random, parts)))
      return false;
  }
  return true;
}

/// The jumping drawing: `jumps` jump records, each to one byte behind its end (the byte between
/// is never read), then one insertion with an attribute: the walk meets as many stretches apart
/// as there are jumps. A jump names its target in 26 bits, so at most about 7 million fit.
bool WriteJumpingDrawing(const std::string& path, int jumps) {
  Drawing drawing;
  drawing.version = 4;
  AddBlockRecord(&drawing, "PUMP");
  AddLayerRecord(&drawing, "0");
  DrawingFileWriter file;
  if (!BeginDrawingFile(&file, path, drawing)) return false;
  for (int jump = 0; jump < jumps; ++jump) {
    const int64_t position = file.written + static_cast<int64_t>(file.pending.size());
    const uint32_t address = static_cast<uint32_t>(position + 9);
    WriterEntity record;  // type byte 18, flags, length 8, the address in the next four bytes
    record.type = 13;
    record.typeByte = 18;
    record.entityFlags = 0;
    record.layerIndex = static_cast<int16_t>(address & 0xFFFF);
    record.optionFlags = static_cast<uint16_t>(address >> 16);
    AppendDrawingEntity(&file, record);
    file.pending.push_back(0);
  }
  AppendDrawingEntity(&file, MakeInsert(drawing.version, 0, 1.0, 2.0, true));
  AppendDrawingEntity(&file, MakeAttrib(drawing.version, "PART_NO", "P-100"));
  AppendDrawingEntity(&file, MakeSeqend());
  return FinishDrawingFile(&file);
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_bench_drawings big PATH [GROUPS]\n"
               "       make_bench_drawings archive DIR [COUNT]\n"
               "       make_bench_drawings jumps PATH [JUMPS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return Usage();
  const std::string what = argv[1], path = argv[2];
  if (what == "big") {
    const int groups = argc == 4 ? std::atoi(argv[3]) : 200000;
    if (groups <= 0 || !WriteBigDrawing(path, groups)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%d\n", groups);
    return 0;
  }
  if (what == "archive") {
    const int count = argc == 4 ? std::atoi(argv[3]) : 10000;
    long parts = 0;
    if (count <= 0 || !WriteArchive(path, count, &parts)) {
      std::fprintf(stderr, "cannot write the drawings in %s\n", path.c_str());
      return 1;
    }
    std::printf("%ld\n", parts);
    return 0;
  }
  if (what == "jumps") {
    const int jumps = argc == 4 ? std::atoi(argv[3]) : 7000000;
    if (jumps <= 0 || jumps > 7400000 || !WriteJumpingDrawing(path, jumps)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("1\n");
    return 0;
  }
  return Usage();
}
