// The drawing pass: open, check the version, collect the block and layer names, walk the
// entities and write a line for each insertion whose attributes match the template.
#include "extract/drawing_pass.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "dos/file_open.h"
#include "dos/file_stream.h"
#include "dos/stream_read_ahead.h"
#include "dwg/drawing_reader.h"
#include "dwg/entity_stream.h"
#include "dwg/tables.h"
#include "extract/attribute_values.h"
#include "extract/insert_snapshot.h"
#include "extract/line_workers.h"
#include "extract/name_index.h"
#include "extract/record_writer.h"
#include "host/host_file.h"
#include "template/line_plan.h"
#include "template/template.h"

namespace {

constexpr size_t kLineRoom = size_t{1} << 16;

/// Collects the names of the block table; false when the table is damaged or a name cannot be
/// kept (context->errorCode then holds the run's code). Counts the names.
bool CollectBlockNames(DrawingContext* context, int32_t* nameCount) {
  DrawingReader* reader = &context->drawingReader;
  *nameCount = 0;
  if (!SeekBlockTable(reader)) return false;
  const int32_t recordCount = reader->header.blockTable.recordCount;
  const BlockRecord& record = reader->blockRecord;
  for (int32_t position = 0; position < recordCount; ++position) {
    if (!ReadBlockRecord(reader)) return false;
    if (record.flagBit7 && !record.flagBit0) continue;
    if (record.name[0] == '*') continue;
    context->errorCode = AppendNameIndex(&context->blockNames, record.name, position);
    if (context->errorCode != 0) return false;
    ++*nameCount;
  }
  return true;
}

/// Collects the names of the layer table; false as CollectBlockNames.
bool CollectLayerNames(DrawingContext* context) {
  DrawingReader* reader = &context->drawingReader;
  if (!SeekLayerTable(reader)) return false;
  const int32_t recordCount = reader->header.layerTable.recordCount;
  const LayerRecord& record = reader->layerRecord;
  for (int32_t position = 0; position < recordCount; ++position) {
    if (!ReadLayerRecord(reader)) return false;
    if (record.flagBit7) continue;
    context->errorCode = AppendNameIndex(&context->layerNames, record.name, position);
    if (context->errorCode != 0) return false;
  }
  return true;
}

/// Counts the current record as damaged when it did not hold the fields it was read for
/// (`inPlace`: read in place, whose cursor says so too).
void NoteRecordDamage(DrawingContext* context, bool inPlace) {
  const DrawingReader& reader = context->drawingReader;
  if (!reader.entityRecord.damaged && !(inPlace && reader.recordCursor.overrun)) return;
  EntityDamage& damage = context->entityDamage;
  if (damage.damagedRecords++ == 0) damage.firstDamagedRecord = reader.entityRecord.recordPosition;
}

/// Keeps the size and the first bytes of a file that is no drawing of the versions read.
void NoteLeadingBytes(DrawingContext* context) {
  DrawingReader* reader = &context->drawingReader;
  context->fileSize = DrawingFileSize(reader);
  char bytes[16];
  size_t count = 0;
  if (SeekCurrent(reader, 0)) count = ReadBytes(reader, bytes, sizeof bytes);
  context->leadingBytes.assign(bytes, count);
}

// What the pass does with a qualifying insertion: one of two visitors, picked once per drawing
// so that the walk over the attributes asks nothing per attribute.

/// Writes the insertion's line when one of its attributes matched an attribute column.
struct LineWriterVisitor {
  /// Whether the insertion's handle is made text: when a field writes it.
  static bool TakesHandle(const DrawingContext* context) {
    return context->lineTemplate->plan.writesHandle;
  }
  static void Begin(DrawingContext*) {}
  /// The attributes whose tags may match a column: the value of any other is not looked at.
  static TagFilter Takes(const DrawingContext* context) {
    const LinePlan& plan = context->lineTemplate->plan;
    return TagFilter{plan.tagLengths.data(), plan.tagFirsts.data()};
  }
  static void Attribute(DrawingContext* context, std::string_view tag, std::string_view value) {
    MatchLikelyAttribute(context, tag, value);  // the filter above let the tag pass
  }
  /// An attribute read in place, whose bytes stay until the reader reads again: the line is
  /// written before that, unless Keep copies them first.
  static void AttributeInPlace(DrawingContext* context, std::string_view tag,
                               std::string_view value) {
    MatchLikelyAttributeInPlace(context, tag, value);
  }
  static void Keep(DrawingContext* context) { KeepAttributeValues(context); }
  /// False when the run is ending and the pass is to stop.
  static bool End(DrawingContext* context) {
    if (context->attributesFound == 0) return true;
    WritePassLine(context);
    ++context->linesWritten;
    if (context->extractBytes.size() >= kExtractBytesBound && context->handOverExtractBytes &&
        !context->handOverExtractBytes(context)) {
      context->stopped = true;
      return false;
    }
    return true;
  }
};

/// Takes the insertion's block (as BL:NAME writes it) and every attribute into the drawing's
/// tag inventory.
struct TagInventoryVisitor {
  static bool TakesHandle(const DrawingContext*) { return false; }
  static void Begin(DrawingContext* context) {
    LookupName(&context->blockNames, context->insertSnapshot.blockIndex, context->nameLookupBuffer);
    BeginInsertionTags(&context->insertionTags, context->nameLookupBuffer);
  }
  static TagFilter Takes(const DrawingContext*) {
    static constexpr uint64_t kEvery[4] = {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
    return TagFilter{kEvery, kEvery};
  }
  static void Attribute(DrawingContext* context, std::string_view tag, std::string_view value) {
    AddInsertionTag(&context->insertionTags, tag, value);
  }
  static void AttributeInPlace(DrawingContext* context, std::string_view tag,
                               std::string_view value) {
    Attribute(context, tag, value);  // a copy
  }
  static void Keep(DrawingContext*) {}
  static bool End(DrawingContext* context) {
    AddInsertion(&context->drawingTags, context->insertionTags);
    return true;
  }
};

/// Hands an attribute read, whose tag passed the visitor's filter, to `Visitor` (a DrawingContext
/// behind `sinkContext`).
template <typename Visitor>
void TakeAttribute(void* sinkContext, const AttribTextFields& fields) {
  Visitor::Attribute(static_cast<DrawingContext*>(sinkContext), fields.tag,
                     AttribValueText(fields));
}

/// TakeAttribute for an attribute read in place in the stream's buffer.
template <typename Visitor>
void TakeAttributeInPlace(void* sinkContext, const AttribTextFields& fields) {
  Visitor::AttributeInPlace(static_cast<DrawingContext*>(sinkContext), fields.tag,
                            AttribValueText(fields));
}

/// Reads the records of the sequence behind the current INSERT up to its SEQEND (from the
/// current record when `currentRead`, else from the next) and hands each attribute to `Visitor`,
/// then the insertion's end. True when the walk is to end: the entity stream ended before the
/// SEQEND, or the visitor stopped the pass.
template <typename Visitor>
bool VisitSequence(DrawingContext* context, bool currentRead) {
  DrawingReader* reader = &context->drawingReader;
  const EntityRecord& entity = reader->entityRecord;
  const AttributeSink sink{&TakeAttributeInPlace<Visitor>, context, Visitor::Takes(context)};
  bool streamEnded = false;
  do {
    if (!currentRead) {
      // Most records are read in place, sound ones all; the rest one by one. The values read
      // in place are kept before the stream is read again.
      if (VisitSequenceInPlace(reader, sink)) break;
      Visitor::Keep(context);
      if (NextEntity(reader) == 0) {
        streamEnded = true;
        break;
      }
    }
    currentRead = false;
    // Only the attributes of the sequence are offered, so only they are decoded: another
    // entity's tag and value fields hold what an earlier attribute left in them.
    if (!entity.erased && entity.entityType == kEntityAttrib) {
      AttribTextFields fields = ReadAttribTextFields(reader);
      NoteRecordDamage(context, true);
      if (TagPasses(sink.filter, fields.tag)) {
        SetAttribValueLength(&fields);
        TakeAttribute<Visitor>(context, fields);
      }
    } else {
      SkipEntityBody(reader);
      NoteRecordDamage(context, false);
    }
  } while (entity.entityType != kEntitySeqend);
  return !Visitor::End(context) || streamEnded;
}

/// Reads the attributes behind the current INSERT up to its SEQEND and hands each to `Visitor`,
/// then the insertion's end. True when the walk is to end, as VisitSequence.
template <typename Visitor>
bool VisitInsertion(DrawingContext* context) {
  TakeInsertSnapshot(context->drawingReader, &context->insertSnapshot,
                     Visitor::TakesHandle(context));
  Visitor::Begin(context);
  return VisitSequence<Visitor>(context, false);
}

/// Walks the entity stream from where the walk is to its end. Only a qualifying insertion and
/// its attributes are decoded: every other record is passed over by its length, as the pass
/// looks at nothing of it but its header.
template <typename Visitor>
void WalkEntitiesOn(DrawingContext* context) {
  DrawingReader* reader = &context->drawingReader;
  for (;;) {
    ClearAttributeValues(context);
    context->attributesFound = 0;
    if (NextInsertWithAttributes(reader) == 0) return;
    ReadEntityBody(reader);
    NoteRecordDamage(context, false);
    if (VisitInsertion<Visitor>(context)) return;
  }
}

/// WalkEntitiesOn from the first entity.
template <typename Visitor>
void WalkEntities(DrawingContext* context) {
  SeekEntities(&context->drawingReader);
  WalkEntitiesOn<Visitor>(context);
}

/// What a scout does with a qualifying insertion in a walk that writes lines: it matches the
/// attributes as the pass does, and tells the walk to end at one that would give a line, which the
/// pass writes itself.
struct ScoutVisitor {
  static bool TakesHandle(const DrawingContext*) { return false; }  // it writes no line
  static void Begin(DrawingContext*) {}
  static TagFilter Takes(const DrawingContext* context) {
    return LineWriterVisitor::Takes(context);
  }
  static void Attribute(DrawingContext* context, std::string_view tag, std::string_view value) {
    LineWriterVisitor::Attribute(context, tag, value);
  }
  static void AttributeInPlace(DrawingContext* context, std::string_view tag,
                               std::string_view value) {
    LineWriterVisitor::AttributeInPlace(context, tag, value);
  }
  static void Keep(DrawingContext* context) { LineWriterVisitor::Keep(context); }
  static bool End(DrawingContext* context) { return context->attributesFound == 0; }
};

/// Whether what the scout's walk met is as plain as the pass may take: no jump followed, no
/// record damaged or reaching beyond the file, the walk in the main stream; `ended`: the walk
/// ended at the end of the section (the limit of its piece), else it goes on.
bool ScoutWalkPlain(const DrawingContext& scout, bool ended) {
  const DrawingReader& reader = scout.drawingReader;
  const EntityWalk& walk = reader.entityWalk;
  return walk.end == (ended ? WalkEnd::kEndOfSection : WalkEnd::kWalking) && walk.jumpCount == 0 &&
         walk.damagedCount == 0 && scout.entityDamage.damagedRecords == 0 &&
         reader.currentStream == &reader.mainStream &&
         walk.current.to <= reader.mainStream.fileSize;
}

/// Notes that the scout's walk got as far as where it stands.
void NoteScoutPlace(const DrawingContext& scout, ScoutSegment* segment) {
  const DrawingReader& reader = scout.drawingReader;
  const EntityWalk& walk = reader.entityWalk;
  segment->walked.end = StreamPosition(&reader.mainStream);
  segment->walked.count = walk.entityCount;
  segment->walked.lastTypeByte = walk.endTypeByte;
  segment->sequenceOpened = reader.sequenceOpen;
}

/// Calls NextInsertWithAttributes with the walk ending at `limit` if it gets there first, as at
/// the end of the section: the records before it walked, nothing of the one there.
int NextInsertBefore(DrawingReader* reader, int64_t limit) {
  const int32_t sectionEnd = reader->header.entitiesEnd;
  reader->header.entitiesEnd = static_cast<int32_t>(std::min<int64_t>(limit, sectionEnd));
  const int found = NextInsertWithAttributes(reader);
  reader->header.entitiesEnd = sectionEnd;
  return found;
}

/// Whether the walk, ended by NextInsertBefore, ended at its limit below the section's end: it
/// goes on then.
bool WalkGoesOnFromLimit(EntityWalk* walk, int64_t sectionEnd) {
  if (walk->end != WalkEnd::kEndOfSection || walk->endInExtras || walk->endPosition >= sectionEnd)
    return false;
  walk->end = WalkEnd::kWalking;
  return true;
}

/// A scout's walk in a pass that writes lines, over the rest of its piece as WalkEntitiesOn walks
/// it, as long as it is plain and gives no line: up to the piece's end, and on to just behind the
/// next SEQEND, where the next piece's place is guessed (so that the pass, taking the one, stands
/// at the other's place).
void ScoutLines(DrawingContext* scout, const ScoutPiece& piece, ScoutSegment* segment) {
  DrawingReader* reader = &scout->drawingReader;
  const EntityRecord& entity = reader->entityRecord;
  StartEntityWalkAt(reader, segment->walked.from);
  reader->sequenceOpen = false;
  scout->entityDamage = EntityDamage{};
  const int64_t limit = std::max(piece.to, segment->walked.from + 1);
  const int64_t sectionEnd = reader->header.entitiesEnd;
  bool pastLimit = false;
  for (;;) {
    ClearAttributeValues(scout);
    scout->attributesFound = 0;
    if (!pastLimit) {
      if (NextInsertBefore(reader, limit) == 0) {
        if (!ScoutWalkPlain(*scout, true)) return;
        NoteScoutPlace(*scout, segment);
        if (!WalkGoesOnFromLimit(&reader->entityWalk, sectionEnd)) return;
        pastLimit = true;
        continue;
      }
    } else {
      // Record by record, as NextInsertWithAttributes walks, up to a SEQEND or an insertion.
      if (NextEntity(reader) == 0 || !ScoutWalkPlain(*scout, false)) return;
      if (entity.erased || !IsInsertWithAttributes(entity.entityType, entity.entityFlags)) {
        SkipEntityBody(reader);
        if (!ScoutWalkPlain(*scout, false)) return;
        if (entity.entityType == kEntitySeqend) {
          NoteScoutPlace(*scout, segment);
          return;
        }
        continue;
      }
    }
    if (!ScoutWalkPlain(*scout, false)) return;
    ReadEntityBody(reader);
    NoteRecordDamage(scout, false);
    if (VisitInsertion<ScoutVisitor>(scout) || !ScoutWalkPlain(*scout, false)) return;
    NoteScoutPlace(*scout, segment);
    if (pastLimit || CurrentPosition(reader) >= limit) return;
  }
}

/// WalkEntitiesOn with scouts walking ahead (StartScouts): what a scout walked from where the
/// walk stands is taken as walked.
void WalkScoutedEntitiesOn(DrawingContext* context, LineWorkers* workers) {
  WalkScouts scouts;
  if (!StartScouts(workers, &scouts, ScoutLines)) {
    WalkEntitiesOn<LineWriterVisitor>(context);
    return;
  }
  DrawingReader* reader = &context->drawingReader;
  const int64_t sectionEnd = reader->header.entitiesEnd;
  for (;;) {
    ClearAttributeValues(context);
    context->attributesFound = 0;
    int64_t limit = INT64_MAX;
    while (const ScoutSegment* segment = ScoutedSegmentHere(&scouts, *reader, &limit)) {
      TakeWalkedRecords(reader, segment->walked);
      if (segment->sequenceOpened) reader->sequenceOpen = true;
    }
    if (NextInsertBefore(reader, limit) == 0) {
      if (WalkGoesOnFromLimit(&reader->entityWalk, sectionEnd)) continue;
      return;
    }
    ReadEntityBody(reader);
    NoteRecordDamage(context, false);
    if (VisitInsertion<LineWriterVisitor>(context)) return;
  }
}

/// The walk of a drawing whose insertions helpers read (`workers`), from where the reader is:
/// copies the records of each qualifying insertion into their batches, passing every other
/// record by its length as ever, up to the end of the walk or to what the pass reads itself.
BatchWalkEnd WalkBatches(DrawingContext* context, LineWorkers* workers) {
  DrawingReader* reader = &context->drawingReader;
  const EntityRecord& entity = reader->entityRecord;
  for (;;) {
    if (NextInsertWithAttributes(reader) == 0) return BatchWalkEnd::kEnded;
    if (!QueueRecord(workers, true)) return BatchWalkEnd::kCutInsertion;
    // As the insertion's fields would have it: its attributes follow, a sequence is open.
    reader->sequenceOpen = true;
    bool streamEnded = false;
    // Most records of the sequence are passed in place; the rest one by one.
    PassedRecords passed;
    for (;;) {
      const bool seqendPassed = PassSequenceInPlace(reader, &passed);
      QueuePassedRecords(workers, passed);
      if (seqendPassed) break;
      if (NextEntity(reader) == 0) {
        streamEnded = true;
        break;
      }
      if (!QueueRecord(workers, false)) return BatchWalkEnd::kCutSequence;
      if (entity.entityType == kEntitySeqend) break;
    }
    if (!EndQueuedInsertion(workers)) return BatchWalkEnd::kStopped;
    if (streamEnded) return BatchWalkEnd::kEnded;
    if (HelpersGiveNoLines(*workers)) return BatchWalkEnd::kNoLines;
  }
}

/// WalkEntities for a drawing whose insertions helpers read (`workers`): WalkBatches, on a
/// thread of its own while this one takes the lines back and hands them over. An insertion with
/// a record the file does not hold whole is read here once everything before it is taken back,
/// from that record on as WalkEntities reads it, and the walk goes on here. The main stream is
/// read ahead on a thread of its own meanwhile, so that the walk does not wait for the file.
void WalkEntitiesInBatches(DrawingContext* context, LineWorkers* workers) {
  DrawingReader* reader = &context->drawingReader;
  SeekEntities(reader);
  StreamReadAhead readAhead;
  StartReadAhead(&reader->mainStream, &readAhead);
  BatchWalkEnd end = WalkAside(workers, WalkBatches);
  for (;;) {
    switch (end) {
      case BatchWalkEnd::kEnded:
        return;
      case BatchWalkEnd::kStopped:
        context->stopped = true;  // a hand-over said the run is ending
        return;
      case BatchWalkEnd::kCutInsertion:
        if (!DrainLines(workers)) {
          context->stopped = true;
          return;
        }
        ClearAttributeValues(context);
        context->attributesFound = 0;
        ReadEntityBody(reader);
        NoteRecordDamage(context, false);
        if (VisitInsertion<LineWriterVisitor>(context)) return;
        break;
      case BatchWalkEnd::kCutSequence:
        if (!DrainLines(workers)) {
          context->stopped = true;
          return;
        }
        ReadQueuedInsertionHere(workers);
        if (VisitSequence<LineWriterVisitor>(context, true)) return;
        break;
      case BatchWalkEnd::kNoLines:
        // The rest as WalkEntities reads it, from where the walk is, everything before it taken.
        if (!FinishLines(workers)) {
          context->stopped = true;
          return;
        }
        StopReadAhead(&readAhead);  // the scouts read the rest
        WalkScoutedEntitiesOn(context, workers);
        return;
    }
    end = WalkBatches(context, workers);
  }
}

/// Notes the damage that the walk over the entities met: an end before the end of their
/// section, or records passed with damage.
void NoteWalkDamage(DrawingContext* context) {
  const EntityWalk& walk = context->drawingReader.entityWalk;
  EntityDamage& damage = context->entityDamage;
  damage.walkEnd = walk.end;
  damage.endTypeByte = walk.endTypeByte;
  damage.walkEndPosition = walk.endPosition;
  if (walk.end != WalkEnd::kEndOfSection || damage.damagedRecords > 0) {
    context->damagedPart = DamagedPart::kEntities;
  }
}

/// Whether the walk broke off on a damaged record rather than at the end of the entities.
bool WalkBrokeOff(const EntityWalk& walk) {
  return walk.end == WalkEnd::kDamagedRecord || walk.end == WalkEnd::kByteBudget;
}

/// The pass once the drawing is open.
DrawingOutcome ReadOpenDrawing(DrawingContext* context) {
  DrawingReader* reader = &context->drawingReader;
  const HeaderResult header = ReadDrawingHeader(reader);
  if (header == HeaderResult::kUnknownVersion) {
    NoteLeadingBytes(context);
    return DrawingOutcome::kOtherVersion;
  }
  if (header != HeaderResult::kRead) {
    context->damagedPart = DamagedPart::kHeader;
    return DrawingOutcome::kDamaged;
  }
  FreeNameIndexList(&context->blockNames);
  FreeNameIndexList(&context->layerNames);
  int32_t blockNameCount = 0;
  const bool blocksRead = CollectBlockNames(context, &blockNameCount);
  if (!blocksRead || !CollectLayerNames(context)) {
    if (context->errorCode != 0) return DrawingOutcome::kOutOfMemory;
    context->damagedPart = blocksRead ? DamagedPart::kLayerTable : DamagedPart::kBlockTable;
    return DrawingOutcome::kDamaged;
  }
  if (blockNameCount == 0) return DrawingOutcome::kRead;
  if (context->collectTags) {
    WalkEntities<TagInventoryVisitor>(context);
  } else {
    LineWorkers workers;
    if (UseLineWorkers(context, &workers)) {
      WalkEntitiesInBatches(context, &workers);
      if (!context->stopped && !FinishLines(&workers)) context->stopped = true;
    } else {
      WalkEntities<LineWriterVisitor>(context);
    }
  }
  if (context->stopped) return DrawingOutcome::kStopped;
  NoteWalkDamage(context);
  return WalkBrokeOff(reader->entityWalk) ? DrawingOutcome::kDamaged : DrawingOutcome::kRead;
}

/// Opens `bytes` of `size` in memory as the drawing.
bool OpenBytes(DrawingReader* reader, const void* bytes, size_t size) {
  return OpenDrawingInMemory(reader, bytes, static_cast<int64_t>(size), kDrawingStreamBufferSize,
                             kDrawingStreamBufferSize, kDrawingStreamBufferSize);
}

/// The context's drawing file opened for reading, -1 (the reason kept) when it cannot be.
int OpenFileOfContext(DrawingContext* context) {
  if (context->openedHandle >= 0) {
    const int handle = context->openedHandle;
    context->openedHandle = -1;  // the reader's now
    return handle;
  }
  if (context->hostPath.empty() && !context->openAsHostPath) {
    return OpenDosFileForReading(context->drawingPath.c_str());
  }
  const std::string& path = context->hostPath.empty() ? context->drawingPath : context->hostPath;
  const int handle = OpenHostFileForReading(path, context->foundSize);
  if (handle < 0) RememberOpenError(errno);
  return handle;
}

/// The size of the open drawing file `handle` when it is read whole: a file opened as listed (its
/// size not known) is read from its start by one read into `bytes`, which tells the end of a file
/// shorter than kWholeDrawingKept; `*read` is then what it holds. False (the reason kept) when
/// the host cannot tell the size or the file is no regular file.
bool DrawingFileSize(int handle, std::string* bytes, int64_t* size, size_t* read) {
  *read = 0;
  if (KnownHostFileSize(handle, size)) return true;
  if (bytes->size() < kWholeDrawingKept) bytes->resize(kWholeDrawingKept);
  const int64_t got = ReadHostFileOnceAt(handle, reinterpret_cast<unsigned char*>(bytes->data()),
                                         kWholeDrawingKept, 0);
  if (got >= 0 && static_cast<size_t>(got) < kWholeDrawingKept) {
    *size = got;
    *read = static_cast<size_t>(got);
    return true;
  }
  if (!HostFileSize(handle, size)) {
    RememberOpenError(errno);
    return false;
  }
  if (got > 0 && *size >= got) *read = static_cast<size_t>(got);
  return true;
}

/// How the opening of a drawing ended.
enum class Opening { kOpen, kCannotOpen, kOutOfMemory };

/// Opens the context's drawing: its bytes in memory, or its file (the one opened for it when
/// there is one, else its path: a host path as it is, or a DOS path). A file of up to
/// kWholeDrawingBound bytes is read by one read into the context and closed, and its streams read
/// those bytes; a larger one, or one that did not give the size it had at the open, is read
/// through the streams' buffers.
Opening OpenDrawingOfContext(DrawingContext* context) {
  DrawingReader* reader = &context->drawingReader;
  if (context->inMemory) {
    return OpenBytes(reader, context->memoryBytes, context->memorySize) ? Opening::kOpen
                                                                        : Opening::kCannotOpen;
  }
  const int handle = OpenFileOfContext(context);
  if (handle < 0) return Opening::kCannotOpen;
  std::string& bytes = context->wholeDrawing;
  int64_t size = 0;
  size_t read = 0;
  try {
    if (!DrawingFileSize(handle, &bytes, &size, &read)) {
      CloseHostFile(handle);
      return Opening::kCannotOpen;
    }
    if (size <= kWholeDrawingBound && static_cast<size_t>(size) > bytes.size()) {
      bytes.resize(static_cast<size_t>(size));
    }
  } catch (const std::bad_alloc&) {
    CloseHostFile(handle);
    return Opening::kOutOfMemory;
  }
  if (size <= kWholeDrawingBound) {
    const auto whole = static_cast<size_t>(size);
    if (read == whole ||
        ReadHostFileAt(handle, reinterpret_cast<unsigned char*>(bytes.data()) + read, whole - read,
                       static_cast<int64_t>(read)) == whole - read) {
      CloseHostFile(handle);
      return OpenDrawingInPlace(reader, bytes.data(), size) ? Opening::kOpen : Opening::kCannotOpen;
    }
  }
  return OpenDrawingOnHandle(reader, handle, kBigDrawingMainBufferSize, kDrawingStreamBufferSize,
                             kDrawingStreamBufferSize)
             ? Opening::kOpen
             : Opening::kCannotOpen;
}

}  // namespace

DrawingOutcome ExtractDrawing(DrawingContext* context) {
  BeginDrawingPass(context);
  DrawingReader* reader = &context->drawingReader;
  const Opening opening = OpenDrawingOfContext(context);
  if (opening == Opening::kOutOfMemory) {
    context->errorCode = 5;
    return DrawingOutcome::kOutOfMemory;
  }
  if (opening == Opening::kCannotOpen) {
    context->openError = OpenErrorText();
    context->openErrorCode = OpenErrorCode();
    return DrawingOutcome::kCannotOpen;
  }
  DrawingOutcome outcome;
  try {
    // Room for the lines up to the bound and one more, taken once. A run with workers holds many
    // contexts: each starts with room for a small drawing's lines and takes the rest when its
    // lines need it (AppendExtractBytes).
    const size_t room = context->lineJobs > 1 ? kLineRoom : kExtractBytesRoom;
    if (context->extractBytes.capacity() < room) context->extractBytes.reserve(room);
    outcome = ReadOpenDrawing(context);
  } catch (const std::bad_alloc&) {
    context->errorCode = 5;
    outcome = DrawingOutcome::kOutOfMemory;
  }
  CloseDrawing(reader);
  // The room for a small drawing's bytes is kept for the next; a larger drawing's is given back.
  if (context->wholeDrawing.capacity() > kWholeDrawingKept) {
    std::string().swap(context->wholeDrawing);
  }
  return outcome;
}
