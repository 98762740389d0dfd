#include "save/field_records.h"

#include <algorithm>

#include "marshal/marshal_integer.h"
#include "text/utf8_scrub.h"

// A record: a first byte, then the key's, the place's and the value's
// bytes where the first byte says they follow.
//   bits 0-1  the key: NEXT (the one after the key before: the next id, an
//             actor's next stat or skill), SAME, KEY_BEFORE (the Fixnum
//             written where the value before ended: a Hash's key, its value
//             right after it; group and stat as before), GIVEN (a byte of
//             the group, one of the stat, the id as a step from the id
//             before, and for a skill its id)
//   bit 2     the value does not begin where the value before ended: the
//             step follows
//   bits 3-7  a field's FieldWhy, or one of the codes below
// A value not standing alone follows as its extent, after its type (and
// flag) and integer when its first byte does not tell them: a Bignum, or a
// value in a wrapper ('I', 'e', 'C'); any other is neither an integer nor
// a switch's value. Numbers are LEB128, signed ones zigzag.
namespace {

constexpr std::size_t BLOCK = std::size_t{1} << 20;
constexpr std::size_t MAX_RECORD = 64;  // the longest record and then some

enum KeyMode : std::uint8_t { NEXT, SAME, KEY_BEFORE, GIVEN };
constexpr std::uint8_t GAP = 4;
constexpr std::uint8_t REPLACED = 28, ACTOR_NAME = 29, LINKED_ACTOR = 30, LINKED_ACTOR_ID = 31;
enum NameMode : std::uint8_t { NAME_IN_BYTES, NAME_KEPT, NO_NAME };

std::uint64_t zigzag(std::int64_t n) { return (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63); }
std::int64_t unzigzag(std::uint64_t n) { return static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1); }

FieldKey after(const FieldKey& key) {
  if (key.group != FieldGroup::Actor) return {key.group, key.id + 1, key.stat};
  if (key.stat == ActorStat::Skill) return {key.group, key.id, key.stat, key.skill + 1};
  if (static_cast<int>(key.stat) + 1 < SINGLE_STATS) return {key.group, key.id, static_cast<ActorStat>(static_cast<int>(key.stat) + 1)};
  return {key.group, key.id + 1, ActorStat::Level};
}

// A value standing alone, read back from its bytes: the value, its extent.
bool standsAlone(std::uint8_t first) { return first == 'i' || first == 'T' || first == 'F' || first == '0' || first == '@'; }
// A value whose type its first byte does not tell.
bool typeKept(std::uint8_t first) { return first == 'l' || first == 'I' || first == 'e' || first == 'C'; }

void readBack(ByteSpan content, FieldSeen& field) {
  const std::uint8_t first = content[static_cast<std::size_t>(field.at)];
  field.extent = 1;
  if (first == 'T' || first == 'F') {
    field.value = {ValueType::Boolean, 0, first == 'T'};
  } else if (first == '0') {
    field.value = {ValueType::Nil, 0, false};
  } else {
    const std::optional<MarshalLong> n = decodeMarshalLong(content, field.at + 1);
    field.extent += n ? n->length : 0;
    field.value = first == 'i' ? FieldValue{ValueType::Integer, n ? n->value : 0, false} : FieldValue{ValueType::Other, 0, false};
  }
}

// The Fixnum written at `at` ('i' and its number): its value and extent.
std::optional<MarshalLong> fixnumAt(ByteSpan content, std::int64_t at) {
  if (at < 0 || at >= static_cast<std::int64_t>(content.size()) || content[static_cast<std::size_t>(at)] != 'i') return std::nullopt;
  std::optional<MarshalLong> n = decodeMarshalLong(content, at + 1);
  if (n) ++n->length;
  return n;
}

struct Writer {
  FieldRecords& r;
  std::uint8_t* out;

  explicit Writer(FieldRecords& records) : r(records) {
    if (r.blocks.empty() || r.blocks.back().size + MAX_RECORD > BLOCK) {
      r.blocks.push_back({std::unique_ptr<std::uint8_t[]>(new std::uint8_t[BLOCK]), 0});
    }
    out = r.blocks.back().bytes.get() + r.blocks.back().size;
  }
  ~Writer() { r.blocks.back().size = static_cast<std::size_t>(out - r.blocks.back().bytes.get()); }
  void byte(std::uint8_t b) { *out++ = b; }
  void number(std::uint64_t n) {
    for (; n >= 0x80; n >>= 7) byte(static_cast<std::uint8_t>(n | 0x80));
    byte(static_cast<std::uint8_t>(n));
  }
};

}  // namespace

void recordField(FieldRecords& records, ByteSpan content, const FieldSeen& field, RecordKind kind) {
  FieldRecords& r = records;
  Writer w(r);
  const std::int64_t gap = field.at - r.cursor;
  const std::optional<MarshalLong> key =
      field.key.group == r.key.group && field.key.group != FieldGroup::Actor ? fixnumAt(content, r.cursor) : std::nullopt;
  const bool keyBefore = key && key->value == field.key.id && field.at == r.cursor + key->length;
  KeyMode mode = GIVEN;
  if (field.key == after(r.key)) mode = NEXT;
  if (field.key == r.key) mode = SAME;
  if (keyBefore && (mode == GIVEN || gap != 0)) mode = KEY_BEFORE;
  const bool stepped = mode != KEY_BEFORE && gap != 0;
  std::uint8_t code = static_cast<std::uint8_t>(field.why);
  if (kind == RecordKind::LinkedActor) code = field.why == FieldWhy::Id ? LINKED_ACTOR_ID : LINKED_ACTOR;
  r.lastHeader = w.out;
  w.byte(static_cast<std::uint8_t>(mode | (stepped ? GAP : 0) | code << 3));
  if (mode == GIVEN) {
    w.byte(static_cast<std::uint8_t>(field.key.group));
    w.byte(static_cast<std::uint8_t>(field.key.stat));
    w.number(zigzag(std::int64_t{field.key.id} - r.key.id));
    if (field.key.stat == ActorStat::Skill) w.number(zigzag(field.key.skill));
  }
  if (stepped) w.number(zigzag(gap));
  const std::uint8_t first = content[static_cast<std::size_t>(field.at)];
  if (typeKept(first)) {
    w.byte(static_cast<std::uint8_t>(static_cast<int>(field.value.type) | (field.value.flag ? 4 : 0)));
    w.number(zigzag(field.value.integer));
  }
  if (!standsAlone(first)) w.number(static_cast<std::uint64_t>(field.extent));
  r.key = field.key;
  if (kind == RecordKind::LinkedActor) r.key.stat = static_cast<ActorStat>(SINGLE_STATS - 1);
  if (field.key.group == FieldGroup::Actor) r.lastActor = field.key.id;
  r.cursor = field.at + field.extent;
  ++r.fields;
}

void replaceLastRecord(FieldRecords& records) {
  if (records.lastHeader != nullptr) *records.lastHeader = static_cast<std::uint8_t>((*records.lastHeader & 7) | REPLACED << 3);
}

namespace {

void nameRecord(FieldRecords& r, std::int32_t id, NameMode mode, std::uint64_t a, std::uint64_t b = 0) {
  Writer w(r);
  w.byte(static_cast<std::uint8_t>(mode | ACTOR_NAME << 3));
  if (mode == NAME_IN_BYTES) {
    w.number(a);
    w.number(b);
  } else if (mode == NAME_KEPT) {
    w.number(a);
  }
  r.lastActor = id;
}

}  // namespace

void recordActorName(FieldRecords& records, std::int32_t id, std::int64_t at, std::int64_t size) {
  nameRecord(records, id, NAME_IN_BYTES, zigzag(at - records.cursor), static_cast<std::uint64_t>(size));
}

void recordActorName(FieldRecords& records, std::int32_t id, std::string name) {
  records.names.push_back(std::move(name));
  nameRecord(records, id, NAME_KEPT, records.names.size() - 1);
}

void recordNoActorName(FieldRecords& records, std::int32_t id) {
  if (records.lastActor == id) nameRecord(records, id, NO_NAME, 0);
  records.lastActor = id;
}

RecordReader readRecords(const FieldRecords& records, ByteSpan content) {
  RecordReader reader;
  reader.records = &records;
  reader.content = content;
  return reader;
}

bool nextRecord(RecordReader& reader, ReadRecord& record) {
  const auto& blocks = reader.records->blocks;
  while (reader.block < blocks.size() && reader.at == blocks[reader.block].size) {
    ++reader.block;
    reader.at = 0;
  }
  if (reader.block == blocks.size()) return false;
  const std::uint8_t* in = blocks[reader.block].bytes.get() + reader.at;
  auto number = [&in] {
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = *in++;
      n |= std::uint64_t{b & 0x7Fu} << shift;
      if (b < 0x80) return n;
    }
  };
  const std::uint8_t header = *in++;
  const int code = header >> 3;
  if (code == ACTOR_NAME) {
    record.kind = RecordKind::ActorName;
    record.name.reset();
    if ((header & 3) == NAME_IN_BYTES) {
      const std::int64_t at = reader.cursor + unzigzag(number());
      const auto size = static_cast<std::size_t>(number());
      record.name = scrubUtf8(reader.content.subspan(static_cast<std::size_t>(at), size));
    } else if ((header & 3) == NAME_KEPT) {
      record.name = reader.records->names[static_cast<std::size_t>(number())];
    }
    reader.at = static_cast<std::size_t>(in - blocks[reader.block].bytes.get());
    return true;
  }
  FieldSeen& field = record.field;
  const auto mode = static_cast<KeyMode>(header & 3);
  std::int64_t at = reader.cursor;
  switch (mode) {
    case NEXT: field.key = after(reader.key); break;
    case SAME: field.key = reader.key; break;
    case KEY_BEFORE: {
      const std::optional<MarshalLong> key = fixnumAt(reader.content, at);
      field.key = {reader.key.group, static_cast<std::int32_t>(key->value), reader.key.stat};  // never an actor's
      at += key->length;
      break;
    }
    case GIVEN: {
      field.key.group = static_cast<FieldGroup>(*in++);
      field.key.stat = static_cast<ActorStat>(*in++);
      field.key.id = static_cast<std::int32_t>(reader.key.id + unzigzag(number()));
      field.key.skill = field.key.stat == ActorStat::Skill ? static_cast<std::int32_t>(unzigzag(number())) : 0;
      break;
    }
  }
  if ((header & GAP) != 0) at += unzigzag(number());
  field.at = at;
  const std::uint8_t first = reader.content[static_cast<std::size_t>(at)];
  if (standsAlone(first)) {
    readBack(reader.content, field);
  } else {
    field.value = {ValueType::Other, 0, false};
    if (typeKept(first)) {
      const std::uint8_t type = *in++;
      field.value = {static_cast<ValueType>(type & 3), unzigzag(number()), (type & 4) != 0};
    }
    field.extent = static_cast<std::int64_t>(number());
  }
  record.kind = code == REPLACED ? RecordKind::Replaced : code >= LINKED_ACTOR ? RecordKind::LinkedActor : RecordKind::Field;
  field.why = code == LINKED_ACTOR ? FieldWhy::ActorLink : code == LINKED_ACTOR_ID ? FieldWhy::Id
              : code < FIELD_WHYS ? static_cast<FieldWhy>(code) : FieldWhy::None;
  reader.key = field.key;
  if (record.kind == RecordKind::LinkedActor) reader.key.stat = static_cast<ActorStat>(SINGLE_STATS - 1);
  reader.cursor = at + field.extent;
  reader.at = static_cast<std::size_t>(in - blocks[reader.block].bytes.get());
  return true;
}

void KeyRepeats::settle() {
  std::sort(flat.begin(), flat.end());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < flat.size();) {
    std::size_t j = i + 1;
    while (j < flat.size() && flat[j] == flat[i]) ++j;
    if (j - i > 1) {  // two slots from at least two: never ahead of i
      const std::uint32_t key = flat[i];
      flat[kept++] = key;
      flat[kept++] = static_cast<std::uint32_t>(j - i);
    }
    i = j;
  }
  flat.resize(kept);
  flat.shrink_to_fit();
}

bool KeyRepeats::last(std::uint32_t key) {
  std::size_t low = 0, high = flat.size() / 2;
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (flat[2 * mid] < key) low = mid + 1; else high = mid;
  }
  if (low == flat.size() / 2 || flat[2 * low] != key) return true;
  return --flat[2 * low + 1] == 0;
}
