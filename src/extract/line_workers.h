#pragma once
// The insertions of one big drawing decoded and written on several threads. A walker thread
// walks the drawing's record headers as the pass does and notes where each qualifying
// insertion's records lie (the insertion, its attributes and the rest of its sequence) in a
// batch; helper threads read those bytes themselves (from the drawing's bytes in memory, or from
// its file), decode them, match the attributes and write the lines; the pass's thread takes the
// batches back in the order of the walk and appends their lines, damaged records and reports to
// the drawing's as the pass would have made them, with the same hand-overs. The records batched
// are those the file holds whole, whose reading depends on nothing but their bytes: a record cut
// off by the end of the file is read by the pass itself, once every batch before it is taken
// back.
//
// Memory stays bounded: a few batches per helper are in flight at once; the walk waits for the
// oldest before it hands out another.
#include <array>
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
#include "extract/record_writer.h"

/// A batch is handed out once it holds lineHelping.insertionsPerBatch insertions, or this many
/// bytes of records.
inline constexpr size_t kBatchRecordBytes = (size_t{1} << 18) - (size_t{1} << 12);

/// The most helpers one drawing starts.
inline constexpr int kMostLineWorkers = 8;

/// Records of a batch that lie one after another in the file from `position` on, beginning at
/// `at` in the batch (up to the next stretch's `at`).
struct RecordStretch {
  size_t at = 0;
  int64_t position = 0;
};

/// Insertions by where their records lie in the file, and then what they gave.
struct LineBatch {
  std::vector<RecordStretch> stretches;  // where the records lie in the file
  size_t recordBytes = 0;                // their length, all of them
  size_t recordCount = 0;
  std::vector<size_t> groupEnds;  // per insertion: the records up to its last (a count)
  size_t openAt = 0;              // where the records of the insertion being queued begin
  // Written by the reader of the batch.
  OutputBytes records;  // the records, one after another, as read from the drawing
  OutputBytes lines;
  std::vector<size_t> lineEnds;  // per line: where it ends in `lines`
  std::vector<int64_t> damaged;  // where the damaged records read begin, in order
  std::vector<NumberReport> numberReports;
  bool written = false;
  bool failed = false;  // memory ran out while it was read
};

/// A helper's own reading: a drawing context whose reader reads a batch's records.
struct LineHelper {
  DrawingContext context;
  OutputBytes span;  // bytes of the file around a batch's records, read at once
};

/// Where a walk that queues the insertions into batches (a BatchWalk) stopped: at the end of the
/// walk, because a hand-over said the run is ending, or at what the pass reads itself: an
/// insertion whose first record (kCutInsertion) or a later one (kCutSequence) the file does not
/// hold whole, the records queued so far left in the batch being filled, or the rest of a
/// drawing whose batches give no line (kNoLines).
enum class BatchWalkEnd { kEnded, kStopped, kCutInsertion, kCutSequence, kNoLines };

struct LineWorkers;
using BatchWalk = BatchWalkEnd (*)(DrawingContext* context, LineWorkers* workers);

struct LineWorkers {
  DrawingContext* context = nullptr;
  LineSetup setup;
  DrawingHeader header;  // the drawing's, for reading its records
  // Where the batches' records are read: the drawing's bytes in memory, or else its file.
  const unsigned char* drawingBytes = nullptr;
  int drawingHandle = -1;
  int helpers = 0;  // helpers the drawing may start
  size_t mostInFlight = 0;
  std::unique_ptr<LineBatch> filling;                     // the batch the pass fills
  std::deque<std::unique_ptr<LineBatch>> inFlight;        // handed out, oldest first
  std::vector<std::unique_ptr<LineBatch>> spare;          // taken back, for reuse
  std::vector<std::unique_ptr<LineHelper>> helperStates;  // per helper thread
  std::unique_ptr<LineHelper> ownHelper;                  // the pass's, for a batch it reads itself
  std::unique_ptr<LineHelper> walkerHelper;  // the walker's, for a batch no helper can read
  std::mutex mutex;
  std::condition_variable batchQueued;     // a batch to read, or the end
  std::condition_variable batchWritten;    // a batch is read, one waits unread, or the walk ended
  std::condition_variable batchTaken;      // the pass took a batch back, or it stops
  size_t nextToWrite = 0;                  // of inFlight: the first no helper has taken
  int idleHelpers = 0;                     // helpers waiting for a batch
  std::atomic<size_t> batchesAppended{0};  // taken back, and the lines they gave
  std::atomic<uint64_t> linesAppended{0};
  bool ending = false;
  std::vector<std::thread> threads;
  // While a walker thread walks (walking): the pass takes the batches back and hands the lines
  // over; it asks the walker to stop (passStopping) when a hand-over said the run is ending or
  // memory ran out for a batch.
  bool walking = false;
  bool walkerDone = false;
  bool passWaiting = false;
  bool passStopping = false;
  bool walkerOutOfMemory = false;
  BatchWalkEnd walkEnd = BatchWalkEnd::kEnded;
  std::thread walker;

  LineWorkers() = default;
  LineWorkers(const LineWorkers&) = delete;
  LineWorkers& operator=(const LineWorkers&) = delete;
  ~LineWorkers();
};

/// Whether the insertions of the context's drawing are to be read by helpers: its run has more
/// than one job, it writes lines (no tag inventory) and it is big (lineHelping). Prepares
/// `workers` then.
bool UseLineWorkers(DrawingContext* context, LineWorkers* workers);

/// Notes the current record, whose header the walk has read, in the batch as the next
/// insertion's first or its next, and moves the stream behind it as SkipEntityBody does. False,
/// with nothing noted or moved, when the file does not hold the record whole.
bool QueueRecord(LineWorkers* workers, bool first);

/// Takes the records passed in place (PassSequenceInPlace) as the next of the insertion being
/// queued.
void QueuePassedRecords(LineWorkers* workers, const PassedRecords& passed);

/// Ends the insertion being queued; hands the batch out when it is full. False when the run is
/// ending and the pass is to stop (a hand-over said so).
bool EndQueuedInsertion(LineWorkers* workers);

/// Reads and takes back every insertion queued before the one being queued, and appends what
/// they gave. False as EndQueuedInsertion.
bool DrainLines(LineWorkers* workers);

/// After DrainLines: reads the records of the insertion being queued into the context (its
/// snapshot, values and damage), as the pass would have read them, so that the pass goes on with
/// it from the current record; the batch is then empty.
void ReadQueuedInsertionHere(LineWorkers* workers);

/// Runs `walk` from where the context's reader is, on a thread of its own while this thread
/// takes the batches back in order, appends what they gave and hands the lines over as they
/// reach the bound, so that the walk never waits for an output; `walk` here when no thread can be
/// started. What `walk` returned, or kStopped when a hand-over said the run is ending. Throws
/// std::bad_alloc when memory ran out, the walker ended. Afterwards everything is this thread's
/// again, the batches still in flight taken back by DrainLines or FinishLines.
BatchWalkEnd WalkAside(LineWorkers* workers, BatchWalk walk);

/// Whether the helpers have given batches enough and no line (lineHelping): the pass reads the
/// rest of the drawing itself, after FinishLines.
bool HelpersGiveNoLines(const LineWorkers& workers);

/// Takes back every batch and ends the helpers. False as EndQueuedInsertion. Throws
/// std::bad_alloc when memory ran out for a batch, once everything before it is appended.
bool FinishLines(LineWorkers* workers);

// Scouts: threads that walk pieces of a big drawing's main entity stream ahead of the pass. A
// scout guesses a place in its piece where the walk may stand (GuessPlaceBehindSeqend) and walks
// from there on a reader of its own, as the pass would walk from there, as long as what it meets
// is plain: ordinary records, nothing damaged, nothing that depends on more of the walk than
// where it stands. The pass stays the one that walks: whenever it stands at the place a scout
// began at, it takes what the scout walked as if it had walked it, and a scout whose place it
// passes without standing there it forgets. A wrong guess or an unusual record costs time, never
// a byte.

/// What a scout walked from one place of its piece.
struct ScoutSegment {
  WalkedRecords walked;         // from the place on, up to where the scout stopped
  bool sequenceOpened = false;  // the walk decoded an insertion whose attributes follow
};

/// The most places a scout walks from in one piece.
inline constexpr size_t kMostScoutSegments = 8;

/// A piece of the main entity stream, and what its scout walked: from the place it guessed in the
/// piece, and then from a place it guessed behind each record it could not take (a jump, a damaged
/// record, an insertion that gives a line), up to the piece's end.
struct ScoutPiece {
  enum class State : uint8_t { kOpen, kGuessing, kWalking, kDone, kPassed };
  int64_t from = 0;  // where the scout looks for its first place
  int64_t to = 0;    // where the next piece begins: the scout walks up to it, or just beyond
  State state = State::kOpen;
  std::array<ScoutSegment, kMostScoutSegments> segments;
  size_t begun = 0;  // segments whose place is set (under the pieces' mutex)
  size_t done = 0;   // segments walked
};

/// A scout's walk over `piece` from the place of `segment` on, as the pass walks in its mode.
using ScoutWalk = void (*)(DrawingContext* scout, const ScoutPiece& piece, ScoutSegment* segment);

struct WalkScouts {
  ScoutWalk walk = nullptr;
  std::vector<ScoutPiece> pieces;  // in the order of the stream; the vector is never resized
  size_t nextToTake = 0;           // the next piece a scout may take
  size_t passAt = 0;               // the first piece the pass is not done with
  size_t passSegment = 0;          // and the first of its segments
  size_t mostAhead = 0;            // pieces a scout may take beyond passAt
  bool passWaits = false;          // lineHelping.passWaitsForScouts
  std::vector<std::unique_ptr<LineHelper>> states;
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable passMoved;   // the pass is done with a piece, or the scouts end
  std::condition_variable pieceMoved;  // a scout guessed its place or is done
  bool ending = false;

  WalkScouts() = default;
  WalkScouts(const WalkScouts&) = delete;
  WalkScouts& operator=(const WalkScouts&) = delete;
  ~WalkScouts();
};

/// Starts scouts (as many as the drawing's helpers) over the rest of the main entity stream from
/// where the pass's reader stands, in pieces of lineHelping.scoutPieceBytes, each walked by
/// `walk`. False, with none started, when the rest is too short to share, the walk is not in the
/// main stream, or no thread can be started.
bool StartScouts(LineWorkers* workers, WalkScouts* scouts, ScoutWalk walk);

/// What a scout walked from where the pass's `reader` stands, waited for, when the pass may take
/// it (MayTakeWalkedRecords); null when there is none, with `limit` the place up to which the
/// pass walks itself before it asks again (INT64_MAX: the end).
const ScoutSegment* ScoutedSegmentHere(WalkScouts* scouts, const DrawingReader& reader,
                                       int64_t* limit);
