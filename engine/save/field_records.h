#pragma once
// A listing's fields as the save's one walk meets them, kept a few bytes
// each until the walk has told whether the save reads and which of them
// are Ruby's: a save of millions of fields is listed within the memory of
// its bytes. A record holds the key as a step from the key before it, the
// value's place as a step from where the value before it ended, and why it
// cannot be changed; a value standing alone ('i', 'T', 'F', '0', '@') is
// read back from the save's bytes, of any other the record keeps its extent
// (and its type and integer where its first byte does not tell them): a
// field of an Array's or a Hash's next to the one before takes one byte.
// Blocks of records never move, so that no growth copies them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "save/save_field.h"

// A field as the walk meets it.
struct FieldSeen {
  FieldKey key;
  FieldValue value;
  FieldWhy why = FieldWhy::None;  // None: editable
  std::int64_t at = -1;
  std::int64_t extent = 0;
};

enum class RecordKind : std::uint8_t {
  Field,
  // A field given again later with the same key right after it: not Ruby's.
  Replaced,
  // An actor of @data that is a link to another: one record for every stat,
  // each the link, read-only for `why`.
  LinkedActor,
  // The name of the actor whose fields follow (those of the actor before
  // it, when it had one, are not).
  ActorName,
};

struct FieldRecords {
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
  };
  std::vector<Block> blocks;
  std::int64_t fields = 0;  // records of fields (a linked actor's one), names not counted
  // Names that are no string of the save's bytes (an actor's @name given
  // as a link to another's): a bounded few, as the summary follows them.
  std::vector<std::string> names;
  // The writer's and the reader's state: the key before, where its value
  // ended, the last field record's first byte.
  FieldKey key;
  std::int64_t cursor = 0;
  std::uint8_t* lastHeader = nullptr;
  std::int32_t lastActor = -1;  // the actor of the last actor's record
};

// Adds a field; `kind` Field or LinkedActor (with the link as `field`, keyed
// by the actor's first stat).
void recordField(FieldRecords& records, ByteSpan content, const FieldSeen& field, RecordKind kind = RecordKind::Field);
// Marks the last field recorded as replaced.
void replaceLastRecord(FieldRecords& records);
// The name of the actor `id` whose fields are recorded next: its bytes in
// the save (a string, cut: `at`, `size`), or a name of its own. Recorded
// where the reader could not tell the actor from the one before: when it
// has a name, or the same id as the actor before.
void recordActorName(FieldRecords& records, std::int32_t id, std::int64_t at, std::int64_t size);
void recordActorName(FieldRecords& records, std::int32_t id, std::string name);
void recordNoActorName(FieldRecords& records, std::int32_t id);

// Reads the records back in order.
struct RecordReader {
  const FieldRecords* records = nullptr;
  ByteSpan content;
  std::size_t block = 0;
  std::size_t at = 0;
  FieldKey key;
  std::int64_t cursor = 0;
};
struct ReadRecord {
  RecordKind kind = RecordKind::Field;
  FieldSeen field;
  // ActorName: the name, none when the actor has none.
  std::optional<std::string> name;
};
RecordReader readRecords(const FieldRecords& records, ByteSpan content);
// The next record; false after the last.
bool nextRecord(RecordReader& reader, ReadRecord& record);

// The keys of a group's fields as the walk meets them, then, sorted, each
// key that comes more than once followed by how many times: only its last
// is Ruby's. One flat vector, made over in place, so that a save of
// millions of pairs costs 4 bytes a pair and no more.
struct KeyRepeats {
  std::vector<std::uint32_t> flat;
  void settle();
  // True when this meeting of `key` is its last.
  bool last(std::uint32_t key);
};
