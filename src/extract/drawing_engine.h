#pragma once
// The drawing engine: drawings read in parallel, their results handed back in the order they
// were given. A producer (the run's enumeration of the drawings) submits items in order: a
// drawing to read, or a message to show at that point of the run. Workers read the drawings
// ahead, each through its own drawing context; the run takes the results back one item after
// another, in submission order, and writes them. Nothing a worker does reaches the screen or the
// extract file: the run shows and writes everything itself, so that the run's output is the
// same whatever the number of workers.
//
// Memory stays bounded: at most `window` items are in the engine at once (submitted and not yet
// taken back), and a drawing whose lines reach kExtractBytesBound waits, with its lines so far,
// until it is the oldest item and the run has taken those lines.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "extract/drawing_context.h"

/// The most workers an engine starts.
inline constexpr int kMaxDrawingJobs = 1024;

/// The most items an engine holds, whatever its workers: each drawing in it holds a context and
/// the lines it has found.
inline constexpr size_t kMaxEngineWindow = 512;

/// What the run takes back from the engine.
enum class CommittedKind {
  kMessage,  // a message submitted at this point: `message`
  kPiece,    // the lines of a drawing that is still being read: take drawing->extractBytes
  kDrawing,  // a drawing read to its end: `outcome`, and the last of its lines in extractBytes
};

struct CommittedItem {
  CommittedKind kind = CommittedKind::kMessage;
  DrawingContext* drawing = nullptr;  // kPiece, kDrawing: the drawing's context
  DrawingOutcome outcome = DrawingOutcome::kRead;
  const std::string* message = nullptr;  // kMessage
};

/// One item in the engine, from its submission until the run is done with it.
struct EngineSlot {
  enum class State { kQueued, kReading, kPieceReady, kDone };
  std::unique_ptr<DrawingContext> drawing;  // none: a message
  std::string message;
  State state = State::kQueued;
  DrawingOutcome outcome = DrawingOutcome::kRead;
};

struct DrawingEngine {
  size_t window = 1;         // items the engine holds at most
  bool readsInline = false;  // one job: SubmitDrawing reads the drawing itself, no worker
  std::mutex mutex;
  std::condition_variable workQueued;   // a drawing was submitted, or the engine stops
  std::condition_variable headChanged;  // results for the run to take, or the engine stops
  std::condition_variable pieceTaken;   // the run took a piece, or the engine stops
  std::deque<EngineSlot> slots;         // oldest first
  // The run's own, never the workers': contexts it is done with, and the items it takes out of
  // the engine at once.
  std::vector<std::unique_ptr<DrawingContext>> spare;
  std::vector<EngineSlot> taken;
  size_t queued = 0;                 // slots in State::kQueued
  std::atomic<size_t> queuedNow{0};  // `queued`, written under the mutex, watched without it
  size_t firstQueued = 0;            // no slot before this index of `slots` is in State::kQueued
  size_t done = 0;                   // slots in State::kDone
  int idleWorkers = 0;               // workers waiting for a drawing
  // The run sleeps until the oldest item has a result and either `commitBatch` items are done or
  // nothing more is being read, so that it is woken once for a batch of small drawings.
  bool runWaiting = false;
  size_t commitBatch = 1;
  // Workers reading a drawing now (not waiting for the run to take a piece), and the drawings
  // they have finished: a drawing that found no file handle free waits for one to finish.
  size_t reading = 0;
  std::atomic<uint64_t> drawingsFinished{0};  // written under the mutex, read before an open
  std::condition_variable drawingFinished;
  size_t wakeBatch = 1;  // drawings queued before an idle worker is woken
  bool stopping = false;
  int jobs = 1;  // workers the engine may start
  // The run's jobs for the helpers that read one big drawing's insertions (DrawingContext's
  // lineJobs): `jobs` unless the run, which may start fewer workers than it has drawings, says.
  int lineJobs = 1;
  std::vector<std::thread> workers;

  DrawingEngine() = default;
  DrawingEngine(const DrawingEngine&) = delete;
  DrawingEngine& operator=(const DrawingEngine&) = delete;
  ~DrawingEngine();
};

/// The number of workers for a run: TAGSIFT_JOBS from the environment when it is a number from
/// 1 to kMaxDrawingJobs, else the processors the process may use (at most kMaxDrawingJobs).
int DrawingJobs();

/// What TAGSIFT_JOBS holds: whether it is set (and not empty), and whether it is a number from
/// 1 to kMaxDrawingJobs, then `jobs`.
struct JobsVariable {
  bool set = false;
  bool valid = false;
  int jobs = 0;
  std::string text;
};
JobsVariable JobsFromEnvironment();

/// The processors the process may use, at most kMaxDrawingJobs.
int ProcessorJobs();

/// Starts the engine for `jobs` workers (at least 1). A drawing that a worker cannot open for
/// want of a file handle (EMFILE, ENFILE) waits until another worker finishes one and is opened
/// again, so that the number of workers never changes what is read; only when no other drawing is
/// being read is it handed back as kCannotOpen. With one there is no worker: SubmitDrawing
/// reads the drawing there and then, the pieces of its lines going to the hand-over the caller
/// set in its context, and the engine holds one item, so that each drawing is written before the
/// next is looked for. With more, up to `jobs` workers read ahead, started as drawings wait for
/// them, and the engine holds 32 times as many items as it may have workers, at most
/// kMaxEngineWindow; a drawing the run waits for while no worker has been started is read by the
/// run, as with one job. False when memory for the workers cannot be had.
bool StartDrawingEngine(DrawingEngine* engine, int jobs);

/// Whether the engine holds as many items as it may: the run takes one back before it submits.
bool EngineFull(DrawingEngine* engine);

/// A context for the next drawing, as a new one is: one the run is done with, its buffers kept,
/// or a new one.
std::unique_ptr<DrawingContext> TakeDrawingContext(DrawingEngine* engine);

/// Submits a drawing to read, its context prepared (drawingPath or openedHandle,
/// extractDrawingName, ...), and handOverExtractBytes set to write a piece of its lines at once,
/// for an engine that reads inline. The workers of any other engine replace that hand-over: a
/// piece then waits for the run to take it through NextCommitted.
void SubmitDrawing(DrawingEngine* engine, std::unique_ptr<DrawingContext> drawing);

/// Submits a drawing whose outcome is known without reading it (a file that cannot be opened):
/// it is handed back as a finished drawing with that outcome and no lines.
void SubmitKnownOutcome(DrawingEngine* engine, std::unique_ptr<DrawingContext> drawing,
                        DrawingOutcome known);

/// Submits a message for the run to show once everything before it is shown.
void SubmitMessage(DrawingEngine* engine, std::string message);

/// The oldest item's result, in `item`: true when there is one to take. With `wait`, waits until
/// the oldest item has a result; without, true only when it has one now. False when the engine
/// holds no item. The item stays the run's until DoneWithCommitted.
bool NextCommitted(DrawingEngine* engine, CommittedItem* item, bool wait);

/// The run is done with the item NextCommitted gave: a piece's drawing is read on (its lines
/// must have been taken), a finished drawing or a message leaves the engine.
void DoneWithCommitted(DrawingEngine* engine);

/// What a run does with the results the engine hands back, in submission order: the classic
/// line's screen and extract file, the modern line's output, the library's sink. A drawing's
/// lines come as one batch of bytes ("\n" line ends) per call, up to kExtractBytesBound and a
/// line. Each call says whether the run goes on: false, and the run takes no more back.
class ResultSink {
 public:
  /// A message submitted at this point.
  virtual bool TakeMessage(const std::string& text) = 0;
  /// A piece of the lines of a drawing still being read, in drawing->extractBytes: the sink
  /// takes them (and empties them).
  virtual bool TakeLines(DrawingContext* drawing) = 0;
  /// A drawing read to its end: its last lines in drawing->extractBytes, and how it ended.
  virtual bool TakeDrawing(DrawingContext* drawing, DrawingOutcome outcome) = 0;

  bool stopped = false;  // a call said the run ends

 protected:
  ~ResultSink() = default;
};

/// The one take-back loop: hands what the engine has to `sink`, in submission order; with
/// `wait`, waits for one item at least. Nothing once the sink has stopped. True when it took
/// anything.
bool TakeResults(DrawingEngine* engine, ResultSink* sink, bool wait);

/// Takes results back until the engine has room for one more item, or the sink stops.
void TakeUntilRoom(DrawingEngine* engine, ResultSink* sink);

/// Takes back every result left, until the sink stops.
void TakeAllResults(DrawingEngine* engine, ResultSink* sink);

/// Stops the workers and waits for them: a drawing being read stops at its next piece, or at its
/// end; the items left are dropped. Called before the run ends early, and by the destructor.
void StopDrawingEngine(DrawingEngine* engine);
