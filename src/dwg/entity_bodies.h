#pragma once
// The decoders of the entity types: each takes the common fields and then its type's own fields
// from the data part by the type's layout (entity_layouts.h), with the defaults of the fields that
// may be absent and what follows from those taken, and stores them in entityRecord.
#include <cstdint>

#include "dwg/drawing_reader.h"
#include "dwg/record_layout.h"

/// What decides which rows of a layout the current entity stores.
inline RecordFacts FactsOf(const DrawingReader& reader) {
  const EntityRecord& entity = reader.entityRecord;
  return RecordFacts{reader.header.versionIndex, entity.optionFlags, entity.entityFlags,
                     entity.extraFlags, reader.sequenceOpen};
}

/// The defaults of the common fields: what a record that stores none of them holds.
void SetCommonDefaults(DrawingReader* reader);

/// The defaults of the optional text fields (TextOptionRows).
void SetTextOptionDefaults(EntityRecord* entity);

/// The decoder of a type of layout `kRows`: the common fields, then, when `ownFields`,
/// `kPrepare` (the defaults), the type's own fields and `kFinish`.
template <const auto& kRows, auto kPrepare = nullptr, auto kFinish = nullptr>
void DecodeWithLayout(DrawingReader* reader, bool ownFields) {
  RecordCursor* cursor = &reader->recordCursor;
  EntityRecord* entity = &reader->entityRecord;
  const RecordFacts facts = FactsOf(*reader);
  SetCommonDefaults(reader);
  TakeLayoutRows<kRows, 0, kCommonRowCount>(cursor, entity, facts);
  if (!ownFields) return;
  if constexpr (kPrepare != nullptr) kPrepare(entity, reader);
  TakeLayoutRows<kRows, kCommonRowCount>(cursor, entity, facts);
  if constexpr (kFinish != nullptr) kFinish(entity, reader);
}

/// The layouts of types 14 to 24 (insert_bodies.cc).
extern const TypeLayout kLayoutsOfTypes14To24[11];

/// Decodes the common fields and the type's own fields of the current entity by its layout.
/// True when the type has a layout (also when the drawing's version keeps its own fields from
/// being taken); without one only the common fields are taken.
bool DecodeEntityType(DrawingReader* reader);
