// The workers, the queue of items in submission order, and the hand-back of their results.
#include "extract/drawing_engine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <system_error>
#include <utility>

#include "extract/drawing_pass.h"
#include "host/host_file.h"
#include "host/processors.h"
#include "host/signals.h"

namespace {

using State = EngineSlot::State;

// The items the engine holds per worker, and the drawings done per worker that wake the run.
constexpr size_t kEngineItemsPerWorker = 32;
constexpr size_t kCommitBatchPerWorker = 4;

/// The oldest drawing no worker has taken yet; there is one when engine->queued > 0.
EngineSlot* FirstQueued(DrawingEngine* engine) {
  while (engine->slots[engine->firstQueued].state != State::kQueued) ++engine->firstQueued;
  return &engine->slots[engine->firstQueued];
}

/// Whether the run, waiting for results, is to be woken: the oldest item has one, and a batch
/// of them is done, or no worker reads anything that the run would wait for next, or the engine
/// stops. Under the mutex.
bool CommitsWaiting(const DrawingEngine& engine) {
  if (engine.stopping) return true;
  if (engine.slots.empty()) return false;
  const State head = engine.slots.front().state;
  if (head == State::kPieceReady) return true;
  if (head != State::kDone) return false;
  return engine.done >= engine.commitBatch || engine.reading == 0 || engine.queued == 0;
}

/// Wakes the run when it waits for what is there now; under the mutex.
void WakeRunIfDue(DrawingEngine* engine) {
  if (engine->runWaiting && CommitsWaiting(*engine)) {
    engine->runWaiting = false;
    engine->headChanged.notify_one();
  }
}

/// Takes the engine's lock, trying a moment before it sleeps for it: the lock is held for a few
/// hundred nanoseconds at a time, and a sleep and a wake-up cost several microseconds.
void LockSoon(std::unique_lock<std::mutex>* lock) {
  constexpr int kTries = 64;
  for (int round = 0; round < kTries; ++round) {
    if (lock->try_lock()) return;
  }
  lock->lock();
}

/// Watches a moment, the lock let go, for a drawing the run is about to queue: a sleep and a
/// wake-up cost the run more than the few microseconds it takes to queue the next one.
void WatchForWork(DrawingEngine* engine, std::unique_lock<std::mutex>* lock) {
  constexpr int kWatchRounds = 2000;
  lock->unlock();
  for (int round = 0; round < kWatchRounds; ++round) {
    if (engine->queuedNow.load(std::memory_order_relaxed) > 0) break;
  }
  LockSoon(lock);
}

/// A worker's drawing has reached the bound of its lines: it waits, lines kept, until the run
/// has taken them. False when the engine stops meanwhile.
bool HandOverPiece(DrawingEngine* engine, EngineSlot* slot) {
  std::unique_lock<std::mutex> lock(engine->mutex);
  slot->state = State::kPieceReady;
  --engine->reading;
  WakeRunIfDue(engine);
  engine->pieceTaken.wait(lock,
                          [&] { return engine->stopping || slot->state != State::kPieceReady; });
  ++engine->reading;
  return !engine->stopping;
}

/// The pass over one drawing, its memory running out reported as its outcome.
DrawingOutcome ReadDrawing(DrawingContext* context) {
  try {
    return ExtractDrawing(context);
  } catch (const std::bad_alloc&) {
    context->errorCode = 5;
    return DrawingOutcome::kOutOfMemory;
  }
}

/// Whether an open failed for want of a file handle, which another drawing may give back.
bool OutOfFileHandles(const DrawingContext& context) {
  return context.openErrorCode == EMFILE || context.openErrorCode == ENFILE;
}

/// Waits until another worker has finished a drawing (and closed its file) since `finished`
/// were; false when no other worker is reading one, so that none will, or the engine stops.
bool WaitForAFinishedDrawing(DrawingEngine* engine, uint64_t finished) {
  constexpr auto kLongestWait = std::chrono::milliseconds(100);
  std::unique_lock<std::mutex> lock(engine->mutex);
  for (;;) {
    if (engine->stopping) return false;
    if (engine->drawingsFinished != finished) return true;
    if (engine->reading <= 1) return false;  // this worker alone
    engine->drawingFinished.wait_for(lock, kLongestWait);
  }
}

/// Reads one drawing on a worker, away from the engine's lock.
DrawingOutcome ReadSlotBytes(DrawingEngine* engine, EngineSlot* slot) {
  DrawingContext* context = slot->drawing.get();
  // Small enough for the function's own storage: no allocation.
  context->handOverExtractBytes = [engine, slot](DrawingContext*) {
    return HandOverPiece(engine, slot);
  };
  for (;;) {
    // Taken before the open: a drawing finished after it may have given back the handle.
    const uint64_t finished = engine->drawingsFinished.load(std::memory_order_acquire);
    const DrawingOutcome outcome = ReadDrawing(context);
    if (outcome != DrawingOutcome::kCannotOpen || !OutOfFileHandles(*context) ||
        !WaitForAFinishedDrawing(engine, finished)) {
      return outcome;
    }
  }
}

/// Reads one drawing on a worker, away from the engine's lock. The room for a small drawing's
/// bytes is the worker's (`room`), lent to the context while it is read: the items waiting in the
/// engine hold their lines, not a drawing's bytes each.
DrawingOutcome ReadSlot(DrawingEngine* engine, EngineSlot* slot, std::string* room) {
  DrawingContext* context = slot->drawing.get();
  context->wholeDrawing.swap(*room);
  const DrawingOutcome outcome = ReadSlotBytes(engine, slot);
  context->wholeDrawing.swap(*room);
  return outcome;
}

void RunWorker(DrawingEngine* engine) {
  std::string room;
  std::unique_lock<std::mutex> lock(engine->mutex, std::defer_lock);
  LockSoon(&lock);
  for (;;) {
    if (!engine->stopping && engine->queued == 0) WatchForWork(engine, &lock);
    if (!engine->stopping && engine->queued == 0) {
      ++engine->idleWorkers;
      engine->workQueued.wait(lock, [&] { return engine->stopping || engine->queued > 0; });
      --engine->idleWorkers;
    }
    if (engine->stopping) return;
    EngineSlot* slot = FirstQueued(engine);
    slot->state = State::kReading;
    --engine->queued;
    engine->queuedNow.store(engine->queued, std::memory_order_relaxed);
    ++engine->reading;
    // Workers wake one another, so that the run wakes one at most per batch of drawings.
    const bool wakeAnother = engine->queued > 0 && engine->idleWorkers > 0;
    lock.unlock();
    if (wakeAnother) engine->workQueued.notify_one();
    const DrawingOutcome outcome = ReadSlot(engine, slot, &room);
    LockSoon(&lock);
    slot->outcome = outcome;
    slot->state = State::kDone;
    ++engine->done;
    --engine->reading;
    engine->drawingsFinished.fetch_add(1, std::memory_order_release);
    if (engine->reading > 0) engine->drawingFinished.notify_all();
    WakeRunIfDue(engine);
  }
}

/// Starts one more worker; false when none can be started, and none is tried after that.
bool StartWorker(DrawingEngine* engine) {
  // The workers take no interrupt: its handler runs on the thread that writes the output.
  BeginStartingWorkers();
  bool started = false;
  try {
    engine->workers.emplace_back(RunWorker, engine);
    started = true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  EndStartingWorkers();
  if (!started) engine->jobs = static_cast<int>(engine->workers.size());
  return started;
}

/// Adds a slot at the end; a drawing to read wakes a worker, or starts one when none is idle.
void AddSlot(DrawingEngine* engine, EngineSlot slot) {
  bool wake = false;
  bool start = false;
  {
    std::unique_lock<std::mutex> lock(engine->mutex, std::defer_lock);
    LockSoon(&lock);
    const bool toRead = slot.state == State::kQueued;
    engine->slots.push_back(std::move(slot));
    if (!toRead) {
      ++engine->done;
      return;
    }
    ++engine->queued;
    engine->queuedNow.store(engine->queued, std::memory_order_relaxed);
    // Waking a worker costs the run more than a small drawing: a worker that takes a drawing
    // wakes an idle one when more are queued, so the run wakes one itself only when none is
    // reading, for a few drawings at once, and for any left when it waits (WaitForTheOldest).
    wake = engine->idleWorkers > 0 && engine->reading == 0 && engine->queued >= engine->wakeBatch;
    // Workers are started as drawings wait for them, from the second on: until then the run reads
    // a drawing it waits for itself, so that a run over one drawing starts no thread.
    start = engine->idleWorkers == 0 && engine->queued >= 2 &&
            static_cast<int>(engine->workers.size()) < engine->jobs;
  }
  if (wake) engine->workQueued.notify_one();
  if (start) StartWorker(engine);
}

/// Closes a file opened for a drawing that is never read.
void DropSlot(EngineSlot* slot) {
  if (slot->drawing && slot->drawing->openedHandle >= 0) {
    CloseHostFile(slot->drawing->openedHandle);
    slot->drawing->openedHandle = -1;
  }
}

}  // namespace

DrawingEngine::~DrawingEngine() { StopDrawingEngine(this); }

JobsVariable JobsFromEnvironment() {
  JobsVariable variable;
  const char* text = std::getenv("TAGSIFT_JOBS");
  if (text == nullptr || *text == '\0') return variable;
  variable.set = true;
  variable.text = text;
  char* end = nullptr;
  const long jobs = std::strtol(text, &end, 10);
  if (end != text && *end == '\0' && jobs >= 1 && jobs <= kMaxDrawingJobs) {
    variable.valid = true;
    variable.jobs = static_cast<int>(jobs);
  }
  return variable;
}

int ProcessorJobs() {
  const int processors = UsableProcessorCount();
  return processors < kMaxDrawingJobs ? processors : kMaxDrawingJobs;
}

int DrawingJobs() {
  const JobsVariable variable = JobsFromEnvironment();
  return variable.valid ? variable.jobs : ProcessorJobs();
}

bool StartDrawingEngine(DrawingEngine* engine, int jobs) {
  if (jobs < 1) jobs = 1;
  if (jobs > kMaxDrawingJobs) jobs = kMaxDrawingJobs;
  engine->stopping = false;
  engine->lineJobs = jobs;
  if (jobs == 1) {
    engine->readsInline = true;
    engine->window = 1;
    return true;
  }
  // The workers start as the drawings come (AddSlot); fewer than asked for, none included, still
  // read every drawing, since the run reads the one it waits for when no worker has taken it.
  engine->jobs = jobs;
  const size_t workers = static_cast<size_t>(jobs);
  try {
    engine->workers.reserve(workers);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Room for many small drawings a worker: while the run writes a batch's lines, the workers
  // have the rest of the window to read, not just the other half of it.
  engine->window = std::min(kEngineItemsPerWorker * workers, kMaxEngineWindow);
  engine->commitBatch = std::min(kCommitBatchPerWorker * workers, engine->window / 2);
  engine->wakeBatch = workers;
  return true;
}

bool EngineFull(DrawingEngine* engine) {
  // Only the run adds and removes slots: it reads their number without the lock.
  return engine->slots.size() >= engine->window;
}

void SubmitDrawing(DrawingEngine* engine, std::unique_ptr<DrawingContext> drawing) {
  EngineSlot slot;
  slot.drawing = std::move(drawing);
  slot.drawing->lineJobs = engine->lineJobs;
  if (engine->readsInline) {
    slot.outcome = ReadDrawing(slot.drawing.get());
    slot.state = State::kDone;
  }
  AddSlot(engine, std::move(slot));
}

void SubmitKnownOutcome(DrawingEngine* engine, std::unique_ptr<DrawingContext> drawing,
                        DrawingOutcome known) {
  EngineSlot slot;
  slot.drawing = std::move(drawing);
  slot.state = State::kDone;
  slot.outcome = known;
  AddSlot(engine, std::move(slot));
}

void SubmitMessage(DrawingEngine* engine, std::string message) {
  EngineSlot slot;
  slot.message = std::move(message);
  slot.state = State::kDone;
  AddSlot(engine, std::move(slot));
}

namespace {

/// Waits, with the lock held, until the oldest item has a result (see NextCommitted); false when
/// it has none, or the engine stops.
bool WaitForTheOldest(DrawingEngine* engine, std::unique_lock<std::mutex>* lock, bool wait) {
  if (engine->slots.empty()) return false;
  EngineSlot& head = engine->slots.front();
  if (head.state == State::kPieceReady || head.state == State::kDone) return true;
  if (!wait) return false;
  if (head.state == State::kQueued && engine->workers.empty()) {
    // No worker has been started (a run over one drawing, or no thread could be had): the run
    // reads it here, through the hand-over its context came with (everything before it has
    // been taken, so its pieces may be written at once). The context stays on this stack
    // meanwhile, so that a hand-over that stops the engine and ends the run leaves it whole.
    head.state = State::kReading;
    --engine->queued;
    engine->queuedNow.store(engine->queued, std::memory_order_relaxed);
    std::unique_ptr<DrawingContext> reading = std::move(head.drawing);
    lock->unlock();
    const DrawingOutcome outcome = ReadDrawing(reading.get());
    lock->lock();
    if (engine->stopping) return false;
    head.drawing = std::move(reading);
    head.outcome = outcome;
    head.state = State::kDone;
    ++engine->done;
    return true;
  }
  // Idle workers are woken for the drawings left; the run sleeps until a batch is done.
  if (engine->queued > 0 && engine->idleWorkers > 0) engine->workQueued.notify_one();
  while (!CommitsWaiting(*engine)) {
    engine->runWaiting = true;
    engine->headChanged.wait(*lock);
  }
  engine->runWaiting = false;
  return !engine->stopping;
}

/// Gives a context the run is done with back for another drawing.
void KeepSpare(DrawingEngine* engine, std::unique_ptr<DrawingContext> drawing) {
  if (drawing && engine->spare.size() < engine->window) {
    ResetDrawingContext(drawing.get());
    engine->spare.push_back(std::move(drawing));
  }
}

/// Takes the oldest item out of the engine when it is a finished drawing or a message, with
/// every one of those right behind it, into `batch`; a piece stays, in `piece`. False when there
/// is nothing to take (see NextCommitted for `wait`).
bool TakeFinished(DrawingEngine* engine, bool wait, std::vector<EngineSlot>* batch,
                  CommittedItem* piece) {
  std::unique_lock<std::mutex> lock(engine->mutex, std::defer_lock);
  LockSoon(&lock);
  if (!WaitForTheOldest(engine, &lock, wait)) return false;
  EngineSlot& head = engine->slots.front();
  if (head.state == State::kPieceReady) {
    piece->kind = CommittedKind::kPiece;
    piece->drawing = head.drawing.get();
    return true;
  }
  while (!engine->slots.empty() && engine->slots.front().state == State::kDone) {
    batch->push_back(std::move(engine->slots.front()));
    engine->slots.pop_front();
    --engine->done;
    if (engine->firstQueued > 0) --engine->firstQueued;
  }
  return true;
}

}  // namespace

bool NextCommitted(DrawingEngine* engine, CommittedItem* item, bool wait) {
  std::unique_lock<std::mutex> lock(engine->mutex);
  if (!WaitForTheOldest(engine, &lock, wait)) return false;
  EngineSlot& head = engine->slots.front();
  item->drawing = head.drawing.get();
  item->outcome = head.outcome;
  item->message = &head.message;
  if (!head.drawing) {
    item->kind = CommittedKind::kMessage;
  } else {
    item->kind = head.state == State::kPieceReady ? CommittedKind::kPiece : CommittedKind::kDrawing;
  }
  return true;
}

void DoneWithCommitted(DrawingEngine* engine) {
  EngineSlot done;
  {
    std::lock_guard<std::mutex> lock(engine->mutex);
    if (engine->slots.empty()) return;
    EngineSlot& head = engine->slots.front();
    if (head.state == State::kPieceReady) {
      head.state = State::kReading;
      engine->pieceTaken.notify_all();
      return;
    }
    done = std::move(head);
    engine->slots.pop_front();
    --engine->done;
    if (engine->firstQueued > 0) --engine->firstQueued;
  }
  KeepSpare(engine, std::move(done.drawing));
}

bool TakeResults(DrawingEngine* engine, ResultSink* sink, bool wait) {
  std::vector<EngineSlot>& batch = engine->taken;
  bool took = false;
  CommittedItem piece;
  while (!sink->stopped && TakeFinished(engine, wait && !took, &batch, &piece)) {
    took = true;
    if (batch.empty()) {
      if (!sink->TakeLines(piece.drawing)) sink->stopped = true;
      DoneWithCommitted(engine);
      continue;
    }
    for (EngineSlot& slot : batch) {
      if (!sink->stopped) {
        const bool goesOn = slot.drawing ? sink->TakeDrawing(slot.drawing.get(), slot.outcome)
                                         : sink->TakeMessage(slot.message);
        if (!goesOn) sink->stopped = true;
      }
      DropSlot(&slot);
      KeepSpare(engine, std::move(slot.drawing));
    }
    batch.clear();
  }
  return took;
}

void TakeUntilRoom(DrawingEngine* engine, ResultSink* sink) {
  while (EngineFull(engine) && TakeResults(engine, sink, true)) {
  }
}

void TakeAllResults(DrawingEngine* engine, ResultSink* sink) {
  while (TakeResults(engine, sink, true)) {
  }
}

std::unique_ptr<DrawingContext> TakeDrawingContext(DrawingEngine* engine) {
  if (!engine->spare.empty()) {
    std::unique_ptr<DrawingContext> context = std::move(engine->spare.back());
    engine->spare.pop_back();
    return context;
  }
  return std::make_unique<DrawingContext>();
}

void StopDrawingEngine(DrawingEngine* engine) {
  {
    std::lock_guard<std::mutex> lock(engine->mutex);
    engine->stopping = true;
    engine->workQueued.notify_all();
    engine->headChanged.notify_all();
    engine->pieceTaken.notify_all();
    engine->drawingFinished.notify_all();
  }
  for (std::thread& worker : engine->workers) worker.join();
  engine->workers.clear();
  for (EngineSlot& slot : engine->slots) DropSlot(&slot);
  engine->slots.clear();
  engine->spare.clear();
  engine->queued = 0;
  engine->queuedNow.store(0, std::memory_order_relaxed);
  engine->firstQueued = 0;
  engine->done = 0;
  engine->reading = 0;
}
