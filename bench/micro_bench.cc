// Micro-benchmarks for profiling: the entity walk with the decoding of every record, and the
// number formatting and conversion of the record writer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drawing_writer/drawing_writer.h"
#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "extract/number_text.h"

namespace {

/// An AC1009 drawing with handles: `groups` times a line, a text, a polyline with three
/// vertices, and an insertion with four attributes, extended data on every fifth group.
Drawing WalkDrawing(int groups) {
  Drawing drawing;
  drawing.version = 4;
  drawing.handlesEnabled = 1;
  AddBlockRecord(&drawing, "PUMP");
  AddLayerRecord(&drawing, "0");
  for (int group = 0; group < groups; ++group) {
    const double x = group * 1.5, y = group * -0.25;
    WriterEntity& line = AddLine(&drawing, {x, y, 0.0}, {y, x, 1.0});
    line.handle = Bytes{0x01, static_cast<uint8_t>(group)};
    if (group % 5 == 0) {
      EedApplication(&line, 1);
      EedString(&line, "BENCH");
      EedReal(&line, 40, x);
    }
    AddText(&drawing, x, y, 2.5, "DETAIL A-A");
    AddPolyline(&drawing);
    for (int vertex = 0; vertex < 3; ++vertex) AddVertex(&drawing, x + vertex, y);
    AddSeqend(&drawing);
    InsertOptions options;
    options.rotation = 0.5;
    AddInsert(&drawing, 0, x, y, true, options).handle = Bytes{0x02, 0x10};
    AddAttrib(&drawing, "PART_NO", "P-100", x, y);
    AddAttrib(&drawing, "DESC", "Centrifugal pump 40 kW", x, y);
    AddAttrib(&drawing, "QTY", "2", x, y);
    AddAttrib(&drawing, "WEIGHT", "125.50", x, y);
    AddSeqend(&drawing);
  }
  return drawing;
}

/// Walks every entity of the open drawing and decodes it; the number of entities.
int64_t WalkOnce(DrawingReader* reader) {
  SeekEntities(reader);
  int64_t entities = 0;
  while (NextEntity(reader) != 0) {
    if (reader->entityRecord.hasExtendedData) {
      BeginExtendedData(reader);
      while (NextExtendedItem(reader) != 0) {
      }
    }
    ReadEntityBody(reader);
    ++entities;
  }
  return entities;
}

void BM_EntityWalk(benchmark::State& state) {
  char directory[] = "/tmp/tagsift-micro-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::string path = std::string(directory) + "/WALK.DWG";
  DrawingLayout layout;
  auto drawingReader = std::make_unique<DrawingReader>();
  DrawingReader* reader = drawingReader.get();
  if (!WriteDrawingFile(path, WalkDrawing(static_cast<int>(state.range(0))), &layout) ||
      !OpenDrawing(reader, path.c_str(), kDrawingStreamBufferSize, kDrawingStreamBufferSize,
                   kDrawingStreamBufferSize) ||
      ReadDrawingHeader(reader) != HeaderResult::kRead) {
    state.SkipWithError("cannot write or open the drawing");
    return;
  }
  int64_t entities = 0;
  for (auto _ : state) entities += WalkOnce(reader);
  CloseDrawing(reader);
  std::remove(path.c_str());
  rmdir(directory);
  state.SetItemsProcessed(entities);
  state.SetBytesProcessed(state.iterations() * (layout.entitiesEnd - layout.entitiesStart));
}
BENCHMARK(BM_EntityWalk)->Arg(2000);

/// 4096 values of the kinds an extract shows: coordinates, angles, scales, quantities.
constexpr size_t kSampleCount = 4096;  // a power of two: the next sample is found with a mask
std::vector<double> SampleValues() {
  std::vector<double> values;
  for (size_t i = 0; values.size() < kSampleCount; ++i) {
    values.push_back(static_cast<double>(i * 7919 % 2000000) / 100.0 - 5000.0);
    values.push_back(static_cast<double>(i) * 0.7853981633974483);
    values.push_back(1.0 + static_cast<double>(i % 40));
    values.push_back(static_cast<double>(i % 5000) + static_cast<double>(i % 100) / 100.0);
  }
  return values;
}

void BM_FormatFixed(benchmark::State& state) {
  const std::vector<double> values = SampleValues();
  const int precision = static_cast<int>(state.range(0));
  char text[kNumberTextSize];
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFixed(values[next], precision, text));
    benchmark::ClobberMemory();
    next = (next + 1) & (kSampleCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFixed)->Arg(0)->Arg(3)->Arg(10);

void BM_AttributeNumber(benchmark::State& state) {
  const char* const texts[] = {"2", "125.50", "-4.125", " 1e3", "P-100", ""};
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AttributeNumber(texts[next]));
    next = (next + 1) % (sizeof texts / sizeof texts[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttributeNumber);

}  // namespace

BENCHMARK_MAIN();
