// Helpers that read a big drawing's insertions and write their lines, and the batches handed to
// them and taken back in order.
#include "extract/line_workers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "extract/attribute_values.h"
#include "extract/insert_snapshot.h"
#include "extract/name_index.h"
#include "host/host_file.h"
#include "host/signals.h"
#include "template/template.h"

namespace {

/// The most attribute columns of a template whose lines helpers write (each helper keeps room
/// for the values of a line).
constexpr size_t kMostBatchedColumns = 256;

/// The most bytes of a file read in one read for the records of a batch near one another.
constexpr size_t kSpanBytes = size_t{1} << 17;

/// The buffer of the streams that read a batch, which are never read but opened.
constexpr int32_t kUnreadStreamBuffer = 256;

/// Whether the current record did not hold the fields it was read for (`inPlace`: read in
/// place, whose cursor says so too), as the pass counts it.
bool RecordDamaged(const DrawingReader& reader, bool inPlace) {
  return reader.entityRecord.damaged || (inPlace && reader.recordCursor.overrun);
}

/// Reads `count` bytes of the drawing's file at `position` into `out`; bytes the file no longer
/// holds (it was cut while read) are read as zeros.
void ReadFileBytes(const LineWorkers& workers, char* out, size_t count, int64_t position) {
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  const size_t read = ReadHostFileAt(workers.drawingHandle, bytes, count, position);
  if (read < count) std::memset(bytes + read, 0, count - read);
}

/// Reads the records of `batch` from the drawing into batch->records, one stretch after another.
/// From a file, stretches near one another are read in one read into `helper`'s span buffer.
void FetchRecords(const LineWorkers& workers, LineHelper* helper, LineBatch* batch) {
  batch->records.size = 0;
  char* into = MakeRoom(&batch->records, batch->recordBytes);
  const std::vector<RecordStretch>& stretches = batch->stretches;
  auto endOf = [&](size_t stretch) {
    return stretch + 1 < stretches.size() ? stretches[stretch + 1].at : batch->recordBytes;
  };
  size_t stretch = 0;
  while (stretch < stretches.size()) {
    const size_t at = stretches[stretch].at;
    const int64_t position = stretches[stretch].position;
    if (workers.drawingBytes != nullptr) {
      std::memcpy(into + at, workers.drawingBytes + position, endOf(stretch) - at);
      ++stretch;
      continue;
    }
    // The stretches from this one on whose bytes lie within kSpanBytes of its first.
    size_t last = stretch;
    while (last + 1 < stretches.size() &&
           stretches[last + 1].position +
                   static_cast<int64_t>(endOf(last + 1) - stretches[last + 1].at) - position <=
               static_cast<int64_t>(kSpanBytes)) {
      ++last;
    }
    if (last == stretch) {
      ReadFileBytes(workers, into + at, endOf(stretch) - at, position);
      ++stretch;
      continue;
    }
    const auto span =
        static_cast<size_t>(stretches[last].position +
                            static_cast<int64_t>(endOf(last) - stretches[last].at) - position);
    helper->span.size = 0;
    char* bytes = MakeRoom(&helper->span, span);
    ReadFileBytes(workers, bytes, span, position);
    for (; stretch <= last; ++stretch) {
      const size_t from = stretches[stretch].at;
      std::memcpy(into + from, bytes + (stretches[stretch].position - position),
                  endOf(stretch) - from);
    }
  }
  batch->records.size = batch->recordBytes;
}

/// Reads the records of `batch` from the drawing and opens `reader` on them, as a drawing of the
/// drawing's version and settings whose entities they are, and starts the walk at the first.
bool OpenOnBatch(LineHelper* helper, const LineWorkers& workers, LineBatch* batch) {
  DrawingReader* reader = &helper->context.drawingReader;
  CloseDrawing(reader);
  FetchRecords(workers, helper, batch);
  const auto size = static_cast<int64_t>(batch->records.size);
  if (!OpenDrawingInMemory(reader, batch->records.data.get(), size, kDrawingStreamBufferSize,
                           kUnreadStreamBuffer, kUnreadStreamBuffer)) {
    return false;
  }
  reader->header = workers.header;
  reader->header.entitiesStart = 0;
  reader->header.entitiesEnd = static_cast<int32_t>(size);
  reader->header.extrasStart = static_cast<int32_t>(size);
  SeekEntities(reader);
  return true;
}

/// Where the batch's record at `at` begins in the file; `stretch` is the stretch looked at last,
/// the records being read in order.
int64_t FilePosition(const LineBatch& batch, size_t* stretch, int64_t at) {
  const std::vector<RecordStretch>& stretches = batch.stretches;
  while (*stretch + 1 < stretches.size() && static_cast<int64_t>(stretches[*stretch + 1].at) <= at)
    ++*stretch;
  return stretches[*stretch].position + (at - static_cast<int64_t>(stretches[*stretch].at));
}

/// Reads `count` records of `batch`, an insertion and the records of its sequence, from `reader`
/// (on the first of them) into `match`, as the pass reads an insertion: its snapshot, the
/// attributes matched. `noteDamage` gets the file position of each damaged record.
template <typename NoteDamage>
void ReadInsertion(DrawingReader* reader, DrawingContext* match, const LineBatch& batch,
                   size_t* stretch, size_t count, NoteDamage noteDamage) {
  const EntityRecord& entity = reader->entityRecord;
  auto note = [&](bool inPlace) {
    if (RecordDamaged(*reader, inPlace))
      noteDamage(FilePosition(batch, stretch, entity.recordPosition));
  };
  ClearAttributeValues(match);
  match->attributesFound = 0;
  NextEntity(reader);
  ReadEntityBody(reader);
  note(false);
  TakeInsertSnapshot(*reader, &match->insertSnapshot);
  for (size_t record = 1; record < count; ++record) {
    NextEntity(reader);
    if (!entity.erased && entity.entityType == kEntityAttrib) {
      std::string_view tag, value;
      ReadAttribTextsInPlace(reader, &tag, &value);
      note(true);
      MatchAttribute(match, tag, value);
    } else {
      SkipEntityBody(reader);
      note(false);
    }
  }
}

/// Writes the line of the insertion read into `match` at the end of `batch`'s lines; the views
/// of its attribute values go in room `match` keeps from line to line.
void WriteQueuedLine(const LineWorkers& workers, DrawingContext* match, LineBatch* batch,
                     std::vector<bool>* reported) {
  const DrawingContext& context = *workers.context;
  const LinePlan& plan = *workers.setup.plan;
  std::vector<std::string_view>& texts = match->lineAttributeTexts;
  if (texts.size() < plan.attributeColumns) {
    texts.resize(plan.attributeColumns);
    match->lineAttributesPresent = std::make_unique<bool[]>(plan.attributeColumns);
  }
  const LineValues values =
      GatherLineValues(workers.setup, context, match->insertSnapshot, match->attributeValues,
                       texts.data(), match->lineAttributesPresent.get());
  if (workers.setup.reportNumbers) NoteNumberReports(plan, values, reported, &batch->numberReports);
  WriteLine(workers.setup, values, &batch->lines);
  batch->lineEnds.push_back(batch->lines.size);
}

/// Reads the first `groups` insertions of `batch` with `helper` and writes their lines.
void ReadBatch(const LineWorkers& workers, LineHelper* helper, LineBatch* batch, size_t groups) {
  DrawingContext* match = &helper->context;
  DrawingReader* reader = &match->drawingReader;
  batch->lines.size = 0;
  batch->lineEnds.clear();
  batch->damaged.clear();
  batch->numberReports.clear();
  if (!OpenOnBatch(helper, workers, batch)) throw std::bad_alloc();
  std::vector<bool> reported;
  size_t first = 0;
  size_t stretch = 0;
  for (size_t group = 0; group < groups; ++group) {
    const size_t end = batch->groupEnds[group];
    ReadInsertion(reader, match, *batch, &stretch, end - first,
                  [batch](int64_t position) { batch->damaged.push_back(position); });
    if (match->attributesFound != 0) WriteQueuedLine(workers, match, batch, &reported);
    first = end;
  }
}

/// ReadBatch of every insertion of the batch, memory running out kept as its failure.
void ReadWholeBatch(const LineWorkers& workers, LineHelper* helper, LineBatch* batch) {
  try {
    ReadBatch(workers, helper, batch, batch->groupEnds.size());
  } catch (const std::bad_alloc&) {
    batch->failed = true;
  }
  CloseDrawing(&helper->context.drawingReader);
}

void RunHelper(LineWorkers* workers, LineHelper* helper) {
  std::unique_lock<std::mutex> lock(workers->mutex);
  for (;;) {
    ++workers->idleHelpers;
    workers->batchQueued.wait(
        lock, [&] { return workers->ending || workers->nextToWrite < workers->inFlight.size(); });
    --workers->idleHelpers;
    if (workers->ending) return;
    LineBatch* batch = workers->inFlight[workers->nextToWrite++].get();
    lock.unlock();
    ReadWholeBatch(*workers, helper, batch);
    lock.lock();
    batch->written = true;
    workers->batchWritten.notify_one();  // only the pass waits
  }
}

/// Reads the batches of the walker's batch walk, started from the context's reader, until it
/// stops, and keeps where and why.
void RunWalker(LineWorkers* workers, BatchWalk walk) {
  BatchWalkEnd end = BatchWalkEnd::kEnded;
  bool outOfMemory = false;
  try {
    end = walk(workers->context, workers);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  {
    std::lock_guard<std::mutex> lock(workers->mutex);
    workers->walkEnd = end;
    workers->walkerOutOfMemory = outOfMemory;
    workers->walkerDone = true;
  }
  workers->batchWritten.notify_one();  // only the pass waits
}

/// A helper's reading state, which matches by the drawing's template.
std::unique_ptr<LineHelper> MakeHelper(const LineWorkers& workers) {
  auto helper = std::make_unique<LineHelper>();
  helper->context.lineTemplate = workers.context->lineTemplate;
  return helper;
}

/// Starts one more helper; false when none can be started, and none is tried after that.
bool StartHelper(LineWorkers* workers) {
  bool started = false;
  try {
    workers->helperStates.push_back(MakeHelper(*workers));
    // The helpers take no interrupt: its handler runs on the thread that writes the output.
    BeginStartingWorkers();
    try {
      workers->threads.emplace_back(RunHelper, workers, workers->helperStates.back().get());
      started = true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    EndStartingWorkers();
  } catch (const std::bad_alloc&) {
  }
  if (!started) workers->helpers = static_cast<int>(workers->threads.size());
  return started;
}

/// The damaged records of a batch, counted as the pass counts them.
void NoteBatchDamage(DrawingContext* context, const LineBatch& batch) {
  EntityDamage& damage = context->entityDamage;
  for (const int64_t position : batch.damaged) {
    if (damage.damagedRecords++ == 0) damage.firstDamagedRecord = position;
  }
}

/// Appends what a batch gave to the drawing's: its damaged records, its reports and its lines,
/// handed over each time they reach the bound, as the pass does line by line. False when a
/// hand-over said the run is ending.
bool AppendBatch(LineWorkers* workers, LineBatch* batch) {
  if (batch->failed) throw std::bad_alloc();
  DrawingContext* context = workers->context;
  const LinePlan& plan = *workers->setup.plan;
  NoteBatchDamage(context, *batch);
  for (NumberReport& report : batch->numberReports) {
    std::vector<bool>& reported = context->numberReported;
    if (reported.size() <= report.column) reported.resize(plan.attributeColumns, false);
    if (reported[report.column]) continue;
    reported[report.column] = true;
    context->numberReports.push_back(std::move(report));
  }
  const size_t lines = batch->lineEnds.size();
  context->linesWritten += lines;
  // The lines before the batch that gave them: whoever sees the batch counted sees its lines.
  workers->linesAppended.fetch_add(lines, std::memory_order_relaxed);
  workers->batchesAppended.fetch_add(1, std::memory_order_release);
  if (lines > 0) context->fieldWritten = plan.fields.empty() ? 0 : 1;
  std::string& extract = context->extractBytes;
  const char* bytes = batch->lines.data.get();
  size_t line = 0;
  size_t from = 0;
  while (line < lines) {
    // The lines up to the one that brings the bytes to the bound, or all of them.
    size_t upto = lines;
    if (context->handOverExtractBytes) {
      const size_t before = extract.size();
      size_t last = line;
      // With CR LF line ends each line takes a byte more in the extract bytes.
      const size_t returns = context->crlfLineEnds ? 1 : 0;
      while (last < lines && before + (batch->lineEnds[last] - from) + returns * (last + 1 - line) <
                                 kExtractBytesBound)
        ++last;
      upto = std::min(last + 1, lines);
    }
    const size_t to = batch->lineEnds[upto - 1];
    AppendExtractBytes(context, bytes + from, to - from);
    from = to;
    line = upto;
    if (extract.size() >= kExtractBytesBound && context->handOverExtractBytes &&
        !context->handOverExtractBytes(context)) {
      return false;
    }
  }
  return true;
}

/// The pass's own reading state.
LineHelper* OwnHelper(LineWorkers* workers) {
  if (!workers->ownHelper) workers->ownHelper = MakeHelper(*workers);
  return workers->ownHelper.get();
}

/// The walker's own reading state.
LineHelper* WalkerHelper(LineWorkers* workers) {
  if (!workers->walkerHelper) workers->walkerHelper = MakeHelper(*workers);
  return workers->walkerHelper.get();
}

/// Takes the oldest batch, appended, out of the queue for reuse.
void PutBackHead(LineWorkers* workers) {
  {
    std::lock_guard<std::mutex> lock(workers->mutex);
    workers->spare.push_back(std::move(workers->inFlight.front()));
    workers->inFlight.pop_front();
    --workers->nextToWrite;
  }
  workers->batchTaken.notify_one();  // only the walker waits
}

/// Reads the oldest batch handed out that no helper has taken, here; false when there is none.
/// The pass reads rather than waits: a helper that the machine gives no processor holds up
/// nothing but its own batch.
bool ReadAnUntakenBatch(LineWorkers* workers) {
  LineBatch* batch = nullptr;
  {
    std::lock_guard<std::mutex> lock(workers->mutex);
    if (workers->nextToWrite >= workers->inFlight.size()) return false;
    batch = workers->inFlight[workers->nextToWrite++].get();
  }
  ReadWholeBatch(*workers, OwnHelper(workers), batch);
  std::lock_guard<std::mutex> lock(workers->mutex);
  batch->written = true;
  return true;
}

/// Appends the batches read at the head of the queue; with `wait`, waits for the oldest first,
/// reading batches no helper has taken meanwhile. False as AppendBatch.
bool TakeWritten(LineWorkers* workers, bool wait) {
  for (;;) {
    LineBatch* head = nullptr;
    bool written = false;
    {
      std::lock_guard<std::mutex> lock(workers->mutex);
      if (workers->inFlight.empty()) return true;
      head = workers->inFlight.front().get();
      written = head->written;
    }
    if (!written) {
      if (!wait) return true;
      if (ReadAnUntakenBatch(workers)) continue;
      std::unique_lock<std::mutex> lock(workers->mutex);
      workers->batchWritten.wait(lock, [&] { return head->written; });
    }
    const bool goesOn = AppendBatch(workers, head);
    PutBackHead(workers);
    if (!goesOn) return false;
    wait = false;
  }
}

/// The pass's part while the walker walks: takes the batches back in order and appends them,
/// reading one no helper has taken rather than wait, until the walker is done. False when a
/// hand-over said the run is ending.
bool TakeWhileWalking(LineWorkers* workers) {
  for (;;) {
    LineBatch* head = nullptr;
    LineBatch* untaken = nullptr;
    {
      std::unique_lock<std::mutex> lock(workers->mutex);
      for (;;) {
        // The batches still in flight then are taken back once the walker is ended.
        if (workers->walkerDone) return true;
        if (!workers->inFlight.empty() && workers->inFlight.front()->written) {
          head = workers->inFlight.front().get();
          break;
        }
        if (workers->nextToWrite < workers->inFlight.size()) {
          untaken = workers->inFlight[workers->nextToWrite++].get();
          break;
        }
        workers->passWaiting = true;
        workers->batchWritten.wait(lock);
        workers->passWaiting = false;
      }
    }
    if (untaken != nullptr) {
      ReadWholeBatch(*workers, OwnHelper(workers), untaken);
      std::lock_guard<std::mutex> lock(workers->mutex);
      untaken->written = true;
      continue;
    }
    const bool goesOn = AppendBatch(workers, head);
    PutBackHead(workers);
    if (!goesOn) return false;
  }
}

/// The walker's wait for room among the batches in flight; false when the pass stops.
bool WaitForRoom(LineWorkers* workers) {
  std::unique_lock<std::mutex> lock(workers->mutex);
  workers->batchTaken.wait(lock, [&] {
    return workers->passStopping || workers->inFlight.size() < workers->mostInFlight;
  });
  return !workers->passStopping;
}

/// Makes the batch being filled empty, as a new one.
void EmptyBatch(LineBatch* batch) {
  batch->records.size = 0;
  batch->recordBytes = 0;
  batch->stretches.clear();
  batch->recordCount = 0;
  batch->groupEnds.clear();
  batch->openAt = 0;
  batch->written = false;
  batch->failed = false;
}

/// Hands the batch being filled (its whole insertions) to the helpers, starting one more while
/// the drawing may have more (`mayStart`); with none, reads it here. False as AppendBatch.
bool HandOutBatch(LineWorkers* workers, bool mayStart) {
  if (workers->walking) {
    if (!WaitForRoom(workers)) return false;
  } else {
    if (!TakeWritten(workers, false)) return false;
    while (workers->inFlight.size() >= workers->mostInFlight) {
      if (!TakeWritten(workers, true)) return false;
    }
  }
  // Helpers are started as batches wait for them: the first batch, then whenever the helpers
  // leave one waiting, so that no more threads run than the walk keeps busy.
  bool start = false;
  if (mayStart && static_cast<int>(workers->threads.size()) < workers->helpers) {
    std::lock_guard<std::mutex> lock(workers->mutex);
    start = workers->threads.empty() || workers->inFlight.size() > workers->nextToWrite;
  }
  if (start) StartHelper(workers);
  LineBatch* batch = workers->filling.get();
  if (workers->threads.empty()) {
    ReadWholeBatch(*workers, workers->walking ? WalkerHelper(workers) : OwnHelper(workers), batch);
    batch->written = true;
  }
  std::unique_ptr<LineBatch> next;
  {
    std::lock_guard<std::mutex> lock(workers->mutex);
    if (!workers->spare.empty()) {
      next = std::move(workers->spare.back());
      workers->spare.pop_back();
    }
  }
  if (!next) next = std::make_unique<LineBatch>();
  EmptyBatch(next.get());
  bool wakePass = false;
  {
    std::lock_guard<std::mutex> lock(workers->mutex);
    workers->inFlight.push_back(std::move(workers->filling));
    // A waiting pass reads a batch itself that no helper is there to take.
    wakePass = workers->passWaiting && (batch->written || workers->idleHelpers == 0);
  }
  workers->filling = std::move(next);
  workers->batchQueued.notify_one();
  if (wakePass) workers->batchWritten.notify_one();
  return workers->walking || TakeWritten(workers, false);
}

/// Whether the batch being filled holds whole insertions.
bool HasWholeInsertions(const LineWorkers& workers) { return !workers.filling->groupEnds.empty(); }

}  // namespace

LineWorkers::~LineWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    ending = true;
    passStopping = true;
  }
  batchTaken.notify_all();
  if (walker.joinable()) walker.join();
  batchQueued.notify_all();
  for (std::thread& thread : threads) thread.join();
}

bool UseLineWorkers(DrawingContext* context, LineWorkers* workers) {
  if (context->lineJobs < 2 || context->collectTags) return false;
  if (DrawingFileSize(&context->drawingReader) < context->lineHelping.fromDrawingSize) return false;
  const LinePlan& plan = context->lineTemplate->plan;
  if (plan.attributeColumns > kMostBatchedColumns) return false;
  workers->context = context;
  workers->setup = MakeLineSetup(context, plan);
  workers->header = context->drawingReader.header;
  const BinaryInputStream& stream = context->drawingReader.mainStream;
  if (stream.inPlace) {
    workers->drawingBytes = stream.buffer;
  } else if (stream.inMemory) {
    workers->drawingBytes = stream.memory;
  } else {
    workers->drawingHandle = stream.handle;
  }
  workers->helpers = std::min(context->lineJobs - 1, kMostLineWorkers);
  // Two batches a helper, and two more: a helper slow on the oldest holds up neither the walk
  // nor the others.
  workers->mostInFlight = 2 * static_cast<size_t>(workers->helpers) + 2;
  workers->filling = std::make_unique<LineBatch>();
  // The pass reads no attribute itself: the columns' flags have their size for the helpers'.
  ClearAttributeValues(context);
  return true;
}

namespace {

/// Notes `length` more bytes of records, the first of them at `position` in the file, which
/// `count` records fill.
void NoteRecords(LineBatch* batch, size_t length, int64_t position, size_t count) {
  const size_t at = batch->recordBytes;
  const bool follows =
      !batch->stretches.empty() &&
      batch->stretches.back().position + static_cast<int64_t>(at - batch->stretches.back().at) ==
          position;
  if (!follows) batch->stretches.push_back(RecordStretch{at, position});
  batch->recordBytes += length;
  batch->recordCount += count;
}

}  // namespace

bool QueueRecord(LineWorkers* workers, bool first) {
  DrawingReader* reader = &workers->context->drawingReader;
  EntityRecord& entity = reader->entityRecord;
  const int64_t start = entity.recordPosition;
  const int64_t end = start + entity.recordLength;
  LineBatch* batch = workers->filling.get();
  if (first) batch->openAt = batch->recordBytes;
  if (end > DrawingFileSize(reader)) return false;
  NoteRecords(batch, entity.recordLength, start, 1);
  // Where SkipEntityBody leaves a record the file holds whole, as the reading of its fields does.
  SeekCurrent(reader, end);
  entity.remainingLength = 0;
  return true;
}

void QueuePassedRecords(LineWorkers* workers, const PassedRecords& passed) {
  if (passed.count == 0) return;
  NoteRecords(workers->filling.get(), passed.length, passed.position,
              static_cast<size_t>(passed.count));
}

bool EndQueuedInsertion(LineWorkers* workers) {
  LineBatch* batch = workers->filling.get();
  batch->groupEnds.push_back(batch->recordCount);
  if (batch->groupEnds.size() < workers->context->lineHelping.insertionsPerBatch &&
      batch->recordBytes < kBatchRecordBytes)
    return true;
  return HandOutBatch(workers, true);
}

bool DrainLines(LineWorkers* workers) {
  if (!TakeWritten(workers, false)) return false;
  while (!workers->inFlight.empty()) {
    if (!TakeWritten(workers, true)) return false;
  }
  LineBatch* batch = workers->filling.get();
  if (!HasWholeInsertions(*workers)) return true;
  // The whole insertions are read here; the records of the one being queued stay, alone.
  LineHelper* helper = OwnHelper(workers);
  try {
    ReadBatch(*workers, helper, batch, batch->groupEnds.size());
  } catch (const std::bad_alloc&) {
    batch->failed = true;
  }
  CloseDrawing(&helper->context.drawingReader);
  if (!AppendBatch(workers, batch)) return false;
  // The stretches of what is kept, from its first byte on.
  size_t stretch = 0;
  std::vector<RecordStretch> kept{
      RecordStretch{0, FilePosition(*batch, &stretch, static_cast<int64_t>(batch->openAt))}};
  for (size_t later = stretch + 1; later < batch->stretches.size(); ++later) {
    const RecordStretch& old = batch->stretches[later];
    kept.push_back(RecordStretch{old.at - batch->openAt, old.position});
  }
  batch->recordBytes -= batch->openAt;
  batch->stretches = std::move(kept);
  batch->recordCount -= batch->groupEnds.back();
  batch->groupEnds.clear();
  batch->openAt = 0;
  return true;
}

void ReadQueuedInsertionHere(LineWorkers* workers) {
  LineBatch* batch = workers->filling.get();
  DrawingContext* context = workers->context;
  LineHelper* helper = OwnHelper(workers);
  DrawingReader* reader = &helper->context.drawingReader;
  if (!OpenOnBatch(helper, *workers, batch)) throw std::bad_alloc();
  EntityDamage& damage = context->entityDamage;
  size_t stretch = 0;
  ReadInsertion(reader, context, *batch, &stretch, batch->recordCount, [&](int64_t position) {
    if (damage.damagedRecords++ == 0) damage.firstDamagedRecord = position;
  });
  CloseDrawing(reader);
  EmptyBatch(batch);
}

namespace {

/// Ends the walker, asking it to stop first when `stop`.
void EndWalker(LineWorkers* workers, bool stop) {
  if (stop) {
    {
      std::lock_guard<std::mutex> lock(workers->mutex);
      workers->passStopping = true;
    }
    workers->batchTaken.notify_all();
  }
  workers->walker.join();
  workers->walking = false;
}

}  // namespace

BatchWalkEnd WalkAside(LineWorkers* workers, BatchWalk walk) {
  workers->walkerDone = false;
  workers->passStopping = false;
  workers->walkerOutOfMemory = false;
  workers->walking = true;
  bool started = false;
  BeginStartingWorkers();
  try {
    workers->walker = std::thread(RunWalker, workers, walk);
    started = true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  EndStartingWorkers();
  if (!started) {
    workers->walking = false;
    return walk(workers->context, workers);
  }
  bool goesOn = true;
  try {
    goesOn = TakeWhileWalking(workers);
  } catch (const std::bad_alloc&) {
    EndWalker(workers, true);
    throw;
  }
  EndWalker(workers, !goesOn);
  if (workers->walkerOutOfMemory) throw std::bad_alloc();
  return goesOn ? workers->walkEnd : BatchWalkEnd::kStopped;
}

bool HelpersGiveNoLines(const LineWorkers& workers) {
  return workers.batchesAppended.load(std::memory_order_acquire) >=
             workers.context->lineHelping.batchesWithoutLines &&
         workers.linesAppended.load(std::memory_order_relaxed) == 0;
}

bool FinishLines(LineWorkers* workers) {
  // The last batch of a drawing that has started no helper is read here.
  if (HasWholeInsertions(*workers) && !HandOutBatch(workers, !workers->threads.empty()))
    return false;
  while (!workers->inFlight.empty()) {
    if (!TakeWritten(workers, true)) return false;
  }
  // The columns matched, whoever read them.
  std::vector<bool>& matched = workers->context->columnMatched;
  auto merge = [&](const LineHelper* helper) {
    if (helper == nullptr) return;
    const std::vector<bool>& theirs = helper->context.columnMatched;
    for (size_t column = 0; column < theirs.size() && column < matched.size(); ++column) {
      if (theirs[column]) matched[column] = true;
    }
  };
  for (const std::unique_ptr<LineHelper>& helper : workers->helperStates) merge(helper.get());
  merge(workers->ownHelper.get());
  merge(workers->walkerHelper.get());
  return true;
}

namespace {

/// The bytes of the file a scout looks through for its place.
constexpr size_t kGuessWindow = size_t{1} << 14;

/// The buffer of a scout's other two streams, read only when a jump leads there.
constexpr int32_t kScoutOtherBuffer = 256;

/// Guesses a place of the piece behind `from`, where a scout's walk begins; -1 for none.
int64_t GuessPlace(DrawingReader* reader, int64_t from, std::vector<unsigned char>* window) {
  window->resize(kGuessWindow);
  reader->currentStream = &reader->mainStream;
  if (!SeekCurrent(reader, from)) return -1;
  const size_t got = ReadStreamBlock(&reader->mainStream, window->data(), kGuessWindow);
  return GuessPlaceBehindSeqend(window->data(), got, from, reader->header.entitiesEnd);
}

/// Walks `piece` from the places the scout guesses in it, one segment after another.
void ScoutPieceOf(WalkScouts* scouts, LineHelper* state, ScoutPiece* piece,
                  std::vector<unsigned char>* window) {
  int64_t from = piece->from;
  for (size_t at = 0; at < kMostScoutSegments; ++at) {
    int64_t place = -1;
    try {
      place = GuessPlace(&state->context.drawingReader, from, window);
    } catch (const std::bad_alloc&) {
    }
    if (place < 0 || (at > 0 && place >= piece->to)) return;
    ScoutSegment& segment = piece->segments[at];
    {
      std::lock_guard<std::mutex> lock(scouts->mutex);
      segment.walked = WalkedRecords{place, place, 0, 0};
      segment.sequenceOpened = false;
      piece->begun = at + 1;
      piece->state = ScoutPiece::State::kWalking;
    }
    scouts->pieceMoved.notify_all();
    try {
      scouts->walk(&state->context, *piece, &segment);
    } catch (const std::bad_alloc&) {
      segment.walked.end = place;  // nothing of it is taken
      segment.walked.count = 0;
    }
    const int64_t end = segment.walked.end;
    {
      std::lock_guard<std::mutex> lock(scouts->mutex);
      piece->done = at + 1;
    }
    scouts->pieceMoved.notify_all();
    if (end >= piece->to) return;
    from = end + 1;  // behind the record the walk stopped at
  }
}

void RunScout(WalkScouts* scouts, LineHelper* state) {
  std::vector<unsigned char> window;
  std::unique_lock<std::mutex> lock(scouts->mutex);
  for (;;) {
    scouts->passMoved.wait(lock, [&] {
      if (scouts->nextToTake < scouts->passAt) scouts->nextToTake = scouts->passAt;
      return scouts->ending || (scouts->nextToTake < scouts->pieces.size() &&
                                scouts->nextToTake < scouts->passAt + scouts->mostAhead);
    });
    if (scouts->ending) return;
    ScoutPiece& piece = scouts->pieces[scouts->nextToTake++];
    if (piece.state != ScoutPiece::State::kOpen) continue;  // the pass walks it
    piece.state = ScoutPiece::State::kGuessing;
    if (scouts->passWaits) scouts->pieceMoved.notify_all();
    lock.unlock();
    ScoutPieceOf(scouts, state, &piece, &window);
    lock.lock();
    piece.state = ScoutPiece::State::kDone;
    scouts->pieceMoved.notify_all();
  }
}

}  // namespace

WalkScouts::~WalkScouts() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    ending = true;
  }
  passMoved.notify_all();
  for (std::thread& thread : threads) thread.join();
  for (const std::unique_ptr<LineHelper>& state : states)
    CloseDrawing(&state->context.drawingReader);
}

bool StartScouts(LineWorkers* workers, WalkScouts* scouts, ScoutWalk walk) {
  const DrawingReader& reader = workers->context->drawingReader;
  const DrawingHeader& header = reader.header;
  const int64_t pieceBytes = std::max<int64_t>(workers->context->lineHelping.scoutPieceBytes, 1);
  if (workers->helpers < 1 || reader.currentStream != &reader.mainStream ||
      reader.entityWalk.end != WalkEnd::kWalking || header.extrasStart < header.entitiesEnd)
    return false;
  const int64_t here = StreamPosition(&reader.mainStream);
  const int64_t end = std::min<int64_t>(header.entitiesEnd, reader.mainStream.fileSize);
  if (end - here < 2 * pieceBytes) return false;
  // The first piece is the pass's own.
  try {
    for (int64_t from = here + pieceBytes; from < end; from += pieceBytes) {
      ScoutPiece piece;
      piece.from = from;
      piece.to = end - from > pieceBytes ? from + pieceBytes : header.entitiesEnd;
      scouts->pieces.push_back(piece);
    }
    scouts->walk = walk;
    scouts->mostAhead = 2 * static_cast<size_t>(workers->helpers);
    scouts->passWaits = workers->context->lineHelping.passWaitsForScouts;
    for (int scout = 0; scout < workers->helpers; ++scout) {
      std::unique_ptr<LineHelper> state = MakeHelper(*workers);
      DrawingReader* own = &state->context.drawingReader;
      if (!OpenDrawingBeside(own, reader, kDrawingStreamBufferSize, kScoutOtherBuffer)) break;
      own->header = header;
      scouts->states.push_back(std::move(state));
    }
  } catch (const std::bad_alloc&) {
  }
  BeginStartingWorkers();
  for (const std::unique_ptr<LineHelper>& state : scouts->states) {
    try {
      scouts->threads.emplace_back(RunScout, scouts, state.get());
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  EndStartingWorkers();
  return !scouts->threads.empty();
}

const ScoutSegment* ScoutedSegmentHere(WalkScouts* scouts, const DrawingReader& reader,
                                       int64_t* limit) {
  *limit = INT64_MAX;
  if (reader.currentStream != &reader.mainStream || reader.entityWalk.end != WalkEnd::kWalking)
    return nullptr;
  const int64_t here = StreamPosition(&reader.mainStream);
  using State = ScoutPiece::State;
  std::unique_lock<std::mutex> lock(scouts->mutex);
  while (scouts->passAt < scouts->pieces.size()) {
    ScoutPiece& piece = scouts->pieces[scouts->passAt];
    if (piece.state == State::kOpen || piece.state == State::kGuessing) {
      if (piece.from > here) {
        *limit = piece.from;  // its places lie at or beyond its start
        return nullptr;
      }
      if (piece.state == State::kOpen && !scouts->passWaits) {
        piece.state = State::kPassed;  // no scout took it: the pass walks it
      } else {
        scouts->pieceMoved.wait(
            lock, [&] { return piece.state != State::kOpen && piece.state != State::kGuessing; });
        continue;
      }
    }
    if (piece.state != State::kPassed && scouts->passSegment < piece.begun) {
      const ScoutSegment& segment = piece.segments[scouts->passSegment];
      const int64_t place = segment.walked.from;
      if (place > here) {
        *limit = place;
        return nullptr;
      }
      ++scouts->passSegment;  // taken, or passed without standing at its place
      if (place < here) continue;
      const size_t walked = scouts->passSegment;
      scouts->pieceMoved.wait(lock, [&] { return piece.done >= walked; });
      if (segment.walked.count > 0 && MayTakeWalkedRecords(reader, segment.walked)) return &segment;
      continue;
    }
    if (piece.state == State::kWalking) {
      // The scout guesses its next place.
      const size_t begun = piece.begun;
      scouts->pieceMoved.wait(lock,
                              [&] { return piece.begun > begun || piece.state == State::kDone; });
      continue;
    }
    ++scouts->passAt;  // done with, or the pass's own
    scouts->passSegment = 0;
    scouts->passMoved.notify_all();
  }
  return nullptr;
}
