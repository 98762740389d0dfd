#include "save/save_model.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "marshal/marshal_integer.h"
#include "marshal/marshal_reader.h"
#include "save/party_layout.h"
#include "save/summary_walk.h"
#include "text/utf8_scrub.h"

namespace {

bool is(ByteSpan bytes, std::string_view text) { return bytesAre(bytes, text); }

constexpr int GROUPS = FIELD_GROUPS;
constexpr FieldGroup PARTY_HASHES[] = {FieldGroup::Item, FieldGroup::Weapon, FieldGroup::Armor};

// Why a holder takes no new fields, in one line (besides FieldWhy's).
const Text WHY_HOLDER = "这组数据的写法特殊，不能添加新的项";

bool partyHash(FieldGroup group) {
  return group == FieldGroup::Item || group == FieldGroup::Weapon || group == FieldGroup::Armor;
}

// A value as a field holds it, and whether its bytes are the value alone.
void describe(ByteSpan content, const MarshalValue& v, FieldSeen& field) {
  field.at = v.offset;
  field.extent = v.end - v.offset;
  const std::uint8_t first = content[static_cast<std::size_t>(v.offset)];
  bool alone = false;
  switch (v.kind) {
    case MarshalKind::Fixnum:
      field.value = {ValueType::Integer, v.integer, false};
      alone = first == 'i';
      break;
    case MarshalKind::True:
    case MarshalKind::False:
      field.value = {ValueType::Boolean, 0, v.kind == MarshalKind::True};
      alone = first == 'T' || first == 'F';
      break;
    case MarshalKind::Nil:
      field.value = {ValueType::Nil, 0, false};
      alone = first == '0';
      break;
    case MarshalKind::Bignum:
      field.value = {v.fits ? ValueType::Integer : ValueType::Other, v.integer, false};
      field.why = FieldWhy::Bignum;
      return;
    default:
      field.value = {ValueType::Other, 0, false};
      field.why = v.kind == MarshalKind::ObjectLink ? FieldWhy::Link : v.kind == MarshalKind::String ? FieldWhy::Text : FieldWhy::Other;
      return;
  }
  field.why = alone ? FieldWhy::None : FieldWhy::Wrapped;
}

bool editable(const FieldSeen& field) { return field.why == FieldWhy::None; }

// An actor's name: its text. A new name replaces the string's length and
// bytes (nameLengthAt), inside its 'I' wrapper when it has one, the
// encoding it names kept. A link, a value of another kind, or one with a
// user class or module is read-only.
FieldSeen nameField(ByteSpan content, const FieldKey& key, const MarshalValue& v) {
  FieldSeen field;
  field.key = key;
  field.at = v.offset;
  field.extent = v.end - v.offset;
  field.value.type = ValueType::Other;
  if (v.kind != MarshalKind::String) {
    field.why = v.kind == MarshalKind::ObjectLink ? FieldWhy::Link : FieldWhy::Other;
    return field;
  }
  field.value = {ValueType::Text, 0, false, scrubUtf8(v.bytes), {}};
  if (nameLengthAt(content, v.offset) < 0) field.why = FieldWhy::Wrapped;
  if (!fieldIdAccepted(key)) field.why = FieldWhy::Id;
  return field;
}

SaveField asSaveField(const FieldSeen& seen) {
  return {seen.key, seen.value, editable(seen), whyText(seen.why), seen.at, seen.extent};
}

// The field of `key` whose value is `v`: an id no change can name is
// read-only, whatever its value.
FieldSeen fieldOf(ByteSpan content, const FieldKey& key, const MarshalValue& v) {
  FieldSeen field;
  field.key = key;
  describe(content, v, field);
  if (!fieldIdAccepted(key)) {
    field.why = key.group == FieldGroup::Switch || key.group == FieldGroup::Variable ? FieldWhy::SwitchId : FieldWhy::Id;
  }
  return field;
}

// A Hash or an Array: where its count is and where a new child goes.
void describeHolder(ByteSpan content, const MarshalValue& v, std::int64_t defaultAt, FieldHolder& holder) {
  holder.found = true;
  const std::uint8_t first = content[static_cast<std::size_t>(v.offset)];
  const bool plain = first == '[' || first == '{' || first == '}';
  const auto count = plain ? decodeMarshalLong(content, v.offset + 1) : std::nullopt;
  holder.growable = count && count->value == v.count;
  if (!holder.growable) {
    holder.why = WHY_HOLDER;
    return;
  }
  holder.countAt = v.offset + 1;
  holder.countExtent = count->length;
  holder.count = v.count;
  holder.insertAt = first == '}' ? defaultAt : v.end;  // a Hash's default stays last
}

// An actor's own @exp_list, once read whole: 16 bytes, for another actor's
// link to it. Sorted by object, as the walk meets them.
struct ExpSpot {
  std::int64_t firstAt = -1;
  std::int32_t object = -1;
  std::int32_t count = 0;
};

// The Game_Actor of @data being read: its fields wait until its end, when
// its experience list and its name are known. Reused from actor to actor.
struct ActorBeingRead {
  std::int32_t object = -1;  // none
  ActorRecord record;
  std::array<FieldSeen, ACTOR_STATS> stats;
  std::array<bool, ACTOR_STATS> has{};
  FieldWhy whyNoList = FieldWhy::NoExpList;
  // Its last @name when a string: where its bytes are, cut; else -1.
  std::int64_t nameAt = -1;
  std::int64_t nameSize = 0;
  // Its own @exp_list Array while its elements are read.
  std::int32_t listObject = -1;
  std::int64_t listFirstAt = -1;
  bool listFits = false;
  // Its @skills Array while its elements are read: each id and where its
  // Fixnum lies; plain while it is '[' of Fixnums standing alone.
  std::int32_t skillsObject = -1;
  bool skillsPlain = false;
  std::vector<std::pair<std::int32_t, std::int64_t>> skills;
  // Its @name's object, for a link to it later.
  std::int32_t nameObject = -1;
  // Its @name String while its wrapper's instance variables are read, and
  // whether one is not its encoding: a new name is a new String, without
  // them.
  std::int32_t nameBegun = -1;
  bool nameOwnIvars = false;
};

// The Hash of a party's group being read (its pairs follow), the last one
// Ruby keeps.
struct HashBeingRead {
  std::int32_t object = -1;
  std::int64_t count = 0;
  std::int64_t defaultAt = -1;  // a '}' Hash's default value's offset
};

// What the walk gathers. Object indices count within one dump. Nothing is
// kept per object of the save: per actor a few bytes at most.
struct Gathered {
  ByteSpan content;
  SaveModel model;
  std::int32_t partyDump = -1, actorsDump = -1, switchesDump = -1, variablesDump = -1;
  std::int32_t parties = 0, actorsDumps = 0, switchesDumps = 0, variablesDumps = 0;
  const std::vector<FieldKey>* only = nullptr;  // sorted; none: every field
  bool actorsWanted = true;  // false: no actor's field is kept, none read
  // Fields kept, by group: a group's holder given again drops its own.
  std::array<std::vector<FieldSeen>, GROUPS> kept;
  // The party's hashes, and the pair being read.
  std::array<HashBeingRead, GROUPS> hashes;
  std::optional<std::int64_t> key;
  // A party's group given as a link to another's Hash: that Hash's object.
  std::array<std::int32_t, GROUPS> linkedTo{-1, -1, -1, -1, -1, -1, -1};
  // The actors' dump: @data, its Game_Actor objects (sorted, for a link
  // to one), the actor being read, the experience lists read.
  std::vector<std::int32_t> actorObjects;
  ActorBeingRead actor;
  std::vector<ExpSpot> expLists;
  // The actors' @name strings by object (rising), and the actors whose
  // name something later links to: the same String, which a new name
  // would part from.
  std::vector<std::pair<std::int32_t, std::int32_t>> nameObjects;
  std::vector<std::int32_t> sharedNames;
  // When set, each field is also recorded here as the walk meets it.
  SaveListing* listing = nullptr;
  // The last record a field of the same key given next replaces.
  bool replaceable = false;
  // The summary, read in the same walk; the party's members from it.
  SummaryGathered summary;
  LayoutGathered layout;
  // The Hash or Array whose elements are each group's fields (the actors':
  // Game_Actors' @data), by object index; -1: none. An instance variable
  // given twice is Ruby's the last time, so a later one replaces what an
  // earlier one gave.
  std::array<std::int32_t, GROUPS> holderObject{-1, -1, -1, -1, -1, -1, -1};
};

// Only a Hash's pairs and the party's instance variables can name a field
// twice: an Array's index is its own, and an actor's fields are given once
// at its end.
bool mayRepeat(FieldGroup group) { return group == FieldGroup::Gold || partyHash(group); }

std::int32_t& holderOf(Gathered& g, FieldGroup group) { return g.holderObject[static_cast<std::size_t>(group)]; }
std::int32_t holderOf(const Gathered& g, FieldGroup group) { return g.holderObject[static_cast<std::size_t>(group)]; }

bool wanted(const Gathered& g, const FieldKey& key) {
  if (g.only == nullptr) return true;
  if (std::binary_search(g.only->begin(), g.only->end(), key)) return true;
  // A party's group may be the same Hash as another's: its fields are then
  // the other's.
  if (!partyHash(key.group)) return false;
  return std::any_of(std::begin(PARTY_HASHES), std::end(PARTY_HASHES), [&](FieldGroup other) {
    return std::binary_search(g.only->begin(), g.only->end(), FieldKey{other, key.id});
  });
}

bool actorWanted(const Gathered& g, std::int32_t id) {
  if (g.only == nullptr) return true;
  const auto first = std::lower_bound(g.only->begin(), g.only->end(), FieldKey{FieldGroup::Actor, id, ActorStat::Level});
  return first != g.only->end() && first->group == FieldGroup::Actor && first->id == id;
}

// A group's holder begins again (`object`), or its instance variable is
// given again as something else (-1): what came before is not Ruby's.
void replaceHolder(Gathered& g, FieldGroup group, std::int32_t object) {
  holderOf(g, group) = object;
  g.linkedTo[static_cast<std::size_t>(group)] = -1;
  if (group == FieldGroup::Actor) {
    g.model.actors.clear();
    g.actorObjects.clear();
    g.actor.object = -1;
  } else {
    g.model.holder(group) = FieldHolder{};
  }
  g.kept[static_cast<std::size_t>(group)].clear();
  if (g.listing != nullptr) {
    g.listing->firstRecord[static_cast<std::size_t>(group)] = g.listing->records.fields;
    if (mayRepeat(group)) g.listing->repeats[static_cast<std::size_t>(group)].flat.clear();
    g.replaceable = false;
  }
}

// Records a field for the listing: a key given again right after itself
// replaces its record, others are counted, for the last of each to be
// given.
void list(Gathered& g, const FieldSeen& field, RecordKind kind = RecordKind::Field) {
  FieldRecords& records = g.listing->records;
  const bool again = mayRepeat(field.key.group);
  if (again && g.replaceable && records.key == field.key) {
    replaceLastRecord(records);
  } else if (again) {
    g.listing->repeats[static_cast<std::size_t>(field.key.group)].flat.push_back(static_cast<std::uint32_t>(field.key.id));
  }
  recordField(records, g.content, field, kind);
  g.replaceable = again;
}

// Lists and keeps a field: a change set needs a few fields, not the
// millions a hostile save may hold.
void store(Gathered& g, const FieldSeen& field) {
  if (g.listing != nullptr) list(g, field);
  if (wanted(g, field.key)) g.kept[static_cast<std::size_t>(field.key.group)].push_back(field);
}

// The group whose fields the instance variable at `place` holds, when it
// is one: the party's @items, @weapons, @armors; @data of Game_Actors,
// Game_Switches, Game_Variables.
std::optional<FieldGroup> holderGroup(const Gathered& g, const MarshalPlace& place) {
  if (place.depth != 1 || place.parent != MarshalKind::Object) return std::nullopt;
  if (place.dump == g.partyDump) {
    if (is(place.name, "@items")) return FieldGroup::Item;
    if (is(place.name, "@weapons")) return FieldGroup::Weapon;
    if (is(place.name, "@armors")) return FieldGroup::Armor;
    return std::nullopt;
  }
  if (!is(place.name, "@data")) return std::nullopt;
  if (place.dump == g.actorsDump) return FieldGroup::Actor;
  if (place.dump == g.switchesDump) return FieldGroup::Switch;
  if (place.dump == g.variablesDump) return FieldGroup::Variable;
  return std::nullopt;
}

bool isActorElement(const Gathered& g, const MarshalPlace& place) {
  return place.dump == g.actorsDump && place.depth == 2 && place.parent == MarshalKind::Array &&
         place.parentObject == holderOf(g, FieldGroup::Actor);
}

void onEnter(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  // An element of Game_Actors' @data begins: a Game_Actor, known by its
  // index, whose instance variables follow.
  if (isActorElement(g, place)) {
    if (g.actorsWanted && v.kind == MarshalKind::Object && is(v.className, "Game_Actor") && place.index <= 0x7FFFFFFF) {
      ActorBeingRead& a = g.actor;
      a.object = v.object;
      a.record = ActorRecord{};
      a.record.id = static_cast<std::int32_t>(place.index);
      a.has.fill(false);
      a.whyNoList = FieldWhy::NoExpList;
      a.nameAt = -1;
      a.listObject = -1;
      a.skillsObject = -1;
      a.skills.clear();
      a.nameObject = -1;
      a.nameBegun = -1;
      a.record.object = {v.offset, -1};
      g.actorObjects.push_back(v.object);
    }
    return;
  }
  // An actor's @exp_list begins: its elements follow.
  if (place.dump == g.actorsDump && place.depth == 3 && place.parent == MarshalKind::Object &&
      place.parentObject == g.actor.object && v.kind == MarshalKind::Array && is(place.name, "@exp_list")) {
    g.actor.listObject = v.object;
    g.actor.listFirstAt = -1;
    g.actor.listFits = v.count >= 2 && v.count <= 0x7FFFFFFF;
    return;
  }
  // Its @name begins, in a wrapper: the wrapper's instance variables follow.
  if (place.dump == g.actorsDump && place.depth == 3 && place.parent == MarshalKind::Object &&
      place.parentObject == g.actor.object && v.kind == MarshalKind::String && is(place.name, "@name")) {
    g.actor.nameBegun = v.object;
    g.actor.nameOwnIvars = false;
    return;
  }
  // Its @skills begins: its elements follow.
  if (place.dump == g.actorsDump && place.depth == 3 && place.parent == MarshalKind::Object &&
      place.parentObject == g.actor.object && v.kind == MarshalKind::Array && is(place.name, "@skills")) {
    g.actor.skillsObject = v.object;
    g.actor.skillsPlain = g.content[static_cast<std::size_t>(v.offset)] == '[';
    g.actor.skills.clear();
    return;
  }
  if (place.depth == 0 && v.kind == MarshalKind::Object) {
    auto note = [&](std::string_view cls, std::int32_t& dump, std::int32_t& count) {
      if (!is(v.className, cls)) return;
      if (count++ == 0) dump = place.dump;
    };
    note("Game_Party", g.partyDump, g.parties);
    note("Game_Actors", g.actorsDump, g.actorsDumps);
    note("Game_Switches", g.switchesDump, g.switchesDumps);
    note("Game_Variables", g.variablesDump, g.variablesDumps);
    return;
  }
  if (place.depth != 1 || place.parent != MarshalKind::Object) return;
  const std::optional<FieldGroup> group = holderGroup(g, place);
  if (!group) return;
  if (partyHash(*group)) {
    if (v.kind != MarshalKind::Hash) return;
    g.hashes[static_cast<std::size_t>(*group)] = {v.object, v.count, -1};
  } else if (v.kind != MarshalKind::Array) {
    return;
  }
  replaceHolder(g, *group, v.object);
  if (*group == FieldGroup::Actor && g.actorsWanted) {
    // Room for each element an actor with a list, as many as it may hold:
    // pages are touched only as used, and no growth copies a vector.
    const auto count = static_cast<std::size_t>(v.count);
    g.actorObjects.reserve(count);
    g.expLists.reserve(g.expLists.size() + count);
  }
}

// A holder's instance variable ends: when it was not the Hash or Array
// that began as it, nothing of its group is the save's any more. A
// party's group given as a link to another's Hash is that Hash: its
// fields are the other's, read-only.
void onHolderValue(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  const std::optional<FieldGroup> group = holderGroup(g, place);
  if (!group) return;
  const bool begun = (v.kind == MarshalKind::Hash || v.kind == MarshalKind::Array) && v.object == holderOf(g, *group);
  if (begun) return;
  replaceHolder(g, *group, -1);
  if (!partyHash(*group) || v.kind != MarshalKind::ObjectLink) return;
  for (FieldGroup other : PARTY_HASHES) {
    if (other == *group || holderOf(g, other) != v.object) continue;
    g.linkedTo[static_cast<std::size_t>(*group)] = v.object;
    FieldHolder& holder = g.model.holder(*group);
    holder.found = true;
    holder.why = whyText(FieldWhy::SameHash);
  }
}

// The fields of an actor whose @data element is a link to another one:
// the same object, read-only; their values are the other's.
void onLinkedActor(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (!std::binary_search(g.actorObjects.begin(), g.actorObjects.end(), v.object) || place.index > 0x7FFFFFFF) return;
  ActorRecord record;
  record.id = static_cast<std::int32_t>(place.index);
  if (actorWanted(g, record.id)) g.model.actors.push_back(record);
  FieldSeen field = fieldOf(g.content, {FieldGroup::Actor, record.id, ActorStat::Level}, v);
  if (fieldIdAccepted(field.key)) field.why = FieldWhy::ActorLink;
  if (g.listing != nullptr) {
    recordNoActorName(g.listing->records, record.id);
    list(g, field, RecordKind::LinkedActor);
  }
  for (int s = 0; s < SINGLE_STATS; ++s) {
    field.key.stat = static_cast<ActorStat>(s);
    if (wanted(g, field.key)) g.kept[static_cast<std::size_t>(FieldGroup::Actor)].push_back(field);
  }
}

// The skills an actor has learned, one field each, by id: true, where
// the first of its Fixnums lies. None when @skills is not a plain Array of
// Fixnums standing alone (the record says why).
void storeSkills(Gathered& g) {
  ActorBeingRead& a = g.actor;
  if (a.record.skillsCountAt < 0) return;
  std::vector<std::pair<std::int32_t, std::int64_t>> skills = a.skills;
  std::stable_sort(skills.begin(), skills.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (std::size_t i = 0; i < skills.size(); ++i) {
    if (i > 0 && skills[i].first == skills[i - 1].first) continue;
    FieldSeen field;
    field.key = {FieldGroup::Actor, a.record.id, ActorStat::Skill, skills[i].first};
    field.value = {ValueType::Boolean, 0, true, {}, {}};
    field.at = skills[i].second;
    const std::optional<MarshalLong> n = decodeMarshalLong(g.content, field.at + 1);
    field.extent = 1 + (n ? n->length : 0);
    // A skill's id below 1 no change names (a skill is 1 to 9999).
    if (!fieldIdAccepted(field.key) || field.key.skill < 1) field.why = FieldWhy::Id;
    store(g, field);
  }
}

// The actor being read ends: its experience list settled, its fields
// given with what they need of it.
void finishActor(Gathered& g) {
  ActorBeingRead& a = g.actor;
  ActorRecord& record = a.record;
  // A name given as a link: the summary follows it, for the ids the game
  // takes.
  const auto shown = g.summary.gameActors.actors.find(a.object);
  if (shown != g.summary.gameActors.actors.end() && shown->second.member.name) record.name = shown->second.member.name;
  const bool hasLevel = a.has[static_cast<std::size_t>(ActorStat::Level)];
  const FieldSeen& level = a.stats[static_cast<std::size_t>(ActorStat::Level)];
  // Each of the two is written with the other: both must be values alone.
  const bool levelPlain = hasLevel && editable(level);
  const bool expPlain = a.has[static_cast<std::size_t>(ActorStat::Exp)] && editable(a.stats[static_cast<std::size_t>(ActorStat::Exp)]);
  bool named = false;
  for (int s = 0; s < ACTOR_STATS; ++s) {
    if (!a.has[static_cast<std::size_t>(s)] && static_cast<ActorStat>(s) != ActorStat::Skill) continue;
    FieldSeen& field = a.stats[static_cast<std::size_t>(s)];
    const auto stat = static_cast<ActorStat>(s);
    if (editable(field) && (stat == ActorStat::Level || stat == ActorStat::Exp)) {
      // Level and experience change together through the list, as
      // Game_Actor#exp= makes them; it raises where the level and the one
      // after it are not in the list.
      if (record.expListAt < 0) {
        field.why = a.whyNoList;
      } else if (stat == ActorStat::Level && !a.has[static_cast<std::size_t>(ActorStat::Exp)]) {
        field.why = FieldWhy::NoExp;
      } else if (stat == ActorStat::Level && !expPlain) {
        field.why = FieldWhy::ExpFixed;
      } else if (stat == ActorStat::Exp && !hasLevel) {
        field.why = FieldWhy::NoLevel;
      } else if (stat == ActorStat::Exp && !levelPlain && level.value.type == ValueType::Integer) {
        field.why = FieldWhy::LevelFixed;
      } else if (stat == ActorStat::Exp && level.value.type != ValueType::Integer) {
        field.why = FieldWhy::LevelNotInteger;
      } else if (stat == ActorStat::Exp && (level.value.integer < 1 || level.value.integer > record.expListCount - 2)) {
        field.why = FieldWhy::LevelOutside;
      }
    }
    if (g.listing != nullptr && !named) {
      // Its name, recorded with its fields: its own string's bytes, or the
      // one the summary followed a link to.
      FieldRecords& records = g.listing->records;
      if (a.nameAt >= 0) {
        recordActorName(records, record.id, a.nameAt, a.nameSize);
      } else if (record.name) {
        recordActorName(records, record.id, *record.name);
      } else {
        recordNoActorName(records, record.id);
      }
      named = true;
    }
    if (stat == ActorStat::Skill) {
      storeSkills(g);
      continue;
    }
    store(g, field);
  }
  if (a.nameObject >= 0) g.nameObjects.emplace_back(a.nameObject, record.id);
  if (g.listing != nullptr && record.skillsCountAt >= 0) g.listing->plainSkills.push_back(record.id);
  if (actorWanted(g, record.id)) g.model.actors.push_back(record);
  a.object = -1;
}

// The actor's own @exp_list, or a link to another actor's, once its value
// is read: the last one given is Ruby's.
void onExpList(Gathered& g, const MarshalValue& v) {
  ActorBeingRead& a = g.actor;
  a.record.expListAt = -1;
  a.record.expListCount = 0;
  a.whyNoList = FieldWhy::NoExpList;
  if (v.kind == MarshalKind::Array && v.object == a.listObject && a.listFits && v.count <= 0x7FFFFFFF) {
    a.record.expListAt = a.listFirstAt;
    a.record.expListCount = v.count;
    g.expLists.push_back({a.listFirstAt, v.object, static_cast<std::int32_t>(v.count)});
  } else if (v.kind == MarshalKind::ObjectLink) {
    const auto spot = std::lower_bound(g.expLists.begin(), g.expLists.end(), v.object,
                                       [](const ExpSpot& s, std::int32_t object) { return s.object < object; });
    if (spot != g.expLists.end() && spot->object == v.object) {
      a.record.expListAt = spot->firstAt;
      a.record.expListCount = spot->count;
    } else {
      a.whyNoList = FieldWhy::ExpListLink;
    }
  }
  a.listObject = -1;
}

// A later link to an actor's name: that actor's name is shared.
void onNameLink(Gathered& g, const MarshalValue& v) {
  if (g.actor.object >= 0 && v.object == g.actor.nameObject) g.sharedNames.push_back(g.actor.record.id);
  const auto it = std::lower_bound(g.nameObjects.begin(), g.nameObjects.end(), std::pair{v.object, INT32_MIN});
  if (it != g.nameObjects.end() && it->first == v.object) g.sharedNames.push_back(it->second);
}

// The actor's @skills, once read: the last one given is Ruby's.
void onSkills(Gathered& g, const MarshalValue& v) {
  ActorBeingRead& a = g.actor;
  ActorRecord& r = a.record;
  r.skillsCountAt = -1;
  r.skills.clear();
  r.skillsWhy = FieldWhy::SkillList;
  const bool own = v.kind == MarshalKind::Array && v.object == a.skillsObject;
  const std::optional<MarshalLong> count = own && a.skillsPlain ? decodeMarshalLong(g.content, v.offset + 1) : std::nullopt;
  if (!count || count->value != v.count) {
    if (!own) a.skills.clear();
    a.skillsObject = -1;
    return;
  }
  r.skillsCountAt = v.offset + 1;
  r.skillsCountExtent = count->length;
  r.skillsEnd = v.end;
  r.skillsWhy = FieldWhy::None;
  for (const auto& [id, at] : a.skills) r.skills.push_back(id);
  a.skillsObject = -1;
}

void onActorsDump(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (!g.actorsWanted) return;
  if (v.kind == MarshalKind::ObjectLink && (g.actor.nameObject >= 0 || !g.nameObjects.empty())) onNameLink(g, v);
  ActorBeingRead& a = g.actor;
  if (isActorElement(g, place)) {
    if (a.object >= 0 && v.object == a.object && v.kind == MarshalKind::Object) {
      a.record.object.end = v.end;
      finishActor(g);
    }
    if (v.kind == MarshalKind::ObjectLink) onLinkedActor(g, place, v);
    return;
  }
  if (a.object < 0) return;
  if (place.depth == 3 && place.parent == MarshalKind::Object && place.parentObject == a.object) {
    if (is(place.name, "@name")) {
      const ByteSpan name = cutName(v.bytes);
      const bool text = v.kind == MarshalKind::String;
      a.record.name = text ? std::optional<std::string>(scrubUtf8(name)) : std::nullopt;
      a.nameAt = text ? name.data() - g.content.data() : -1;
      a.nameSize = static_cast<std::int64_t>(name.size());
    }
    if (is(place.name, "@exp_list")) onExpList(g, v);
    if (is(place.name, "@skills")) onSkills(g, v);
    if (is(place.name, "@class_id")) {
      a.record.classId = v.kind == MarshalKind::Fixnum ? std::optional<std::int64_t>(v.integer) : std::nullopt;
    }
    if (is(place.name, "@character_name")) a.record.characterName = {v.offset, v.end};
    if (is(place.name, "@character_hue")) a.record.characterHue = {v.offset, v.end};
    if (is(place.name, "@name")) {
      const FieldKey key{FieldGroup::Actor, a.record.id, ActorStat::Name};
      a.stats[static_cast<std::size_t>(ActorStat::Name)] = nameField(g.content, key, v);
      if (a.nameOwnIvars && v.object == a.nameBegun) a.stats[static_cast<std::size_t>(ActorStat::Name)].why = FieldWhy::Wrapped;
      a.nameBegun = -1;
      a.has[static_cast<std::size_t>(ActorStat::Name)] = true;
      a.nameObject = v.kind == MarshalKind::String ? v.object : -1;
    }
    for (int s = 0; s < ACTOR_STATS; ++s) {
      if (!numberStat(static_cast<ActorStat>(s)) || !is(place.name, ACTOR_STAT_TABLE[s].ivar)) continue;
      // The last of a name is Ruby's.
      a.stats[static_cast<std::size_t>(s)] = fieldOf(g.content, {FieldGroup::Actor, a.record.id, static_cast<ActorStat>(s)}, v);
      a.has[static_cast<std::size_t>(s)] = true;
    }
    return;
  }
  if (place.depth == 4 && place.parent == MarshalKind::String && place.parentObject == a.nameBegun &&
      !is(place.name, "E") && !is(place.name, "encoding")) {
    a.nameOwnIvars = true;
  }
  // @exp_list: an Array of Fixnums, index = level; index 0 is no level
  // and the game's scripts leave it nil (Array.new(101)).
  if (place.depth == 4 && place.parent == MarshalKind::Array && place.parentObject == a.listObject) {
    if (place.index == 0) a.listFirstAt = v.offset;
    a.listFits = a.listFits && (v.kind == MarshalKind::Fixnum || (v.kind == MarshalKind::Nil && place.index == 0));
  }
  // @skills: Fixnums standing alone, ids as Ruby compares them.
  if (place.depth == 4 && place.parent == MarshalKind::Array && place.parentObject == a.skillsObject) {
    const bool alone = v.kind == MarshalKind::Fixnum && g.content[static_cast<std::size_t>(v.offset)] == 'i' &&
                       v.integer >= INT32_MIN && v.integer <= INT32_MAX;
    if (alone) a.skills.emplace_back(static_cast<std::int32_t>(v.integer), v.offset);
    a.skillsPlain = a.skillsPlain && alone;
  }
}


// A switch or a variable: ids begin at 1; index 0 is none, listed only
// when it holds anything but the nil the game's scripts leave there.
void onIndexed(Gathered& g, const MarshalPlace& place, const MarshalValue& v, FieldGroup group) {
  if (place.index > 0x7FFFFFFF || (place.index == 0 && v.kind == MarshalKind::Nil)) return;
  store(g, fieldOf(g.content, {group, static_cast<std::int32_t>(place.index)}, v));
}

void onPartyDump(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (place.depth == 1 && place.parent == MarshalKind::Object) {
    if (is(place.name, "@gold")) {
      store(g, fieldOf(g.content, {FieldGroup::Gold, 0}, v));
      return;
    }
    for (FieldGroup group : PARTY_HASHES) {
      const HashBeingRead& hash = g.hashes[static_cast<std::size_t>(group)];
      if (v.kind == MarshalKind::Hash && v.object == hash.object && holderOf(g, group) == hash.object) {
        describeHolder(g.content, v, hash.defaultAt, g.model.holder(group));
      }
    }
    return;
  }
  if (place.depth != 2 || place.parent != MarshalKind::Hash) return;
  for (FieldGroup group : PARTY_HASHES) {
    HashBeingRead& hash = g.hashes[static_cast<std::size_t>(group)];
    if (place.parentObject != hash.object || holderOf(g, group) != hash.object) continue;
    if (place.isKey) {
      // A key in a Bignum's form that fits is the same Integer to Ruby.
      const bool integer = v.kind == MarshalKind::Fixnum || (v.kind == MarshalKind::Bignum && v.fits);
      g.key = integer ? std::optional<std::int64_t>(v.integer) : std::nullopt;
      return;
    }
    if (place.index == hash.count) {
      hash.defaultAt = v.offset;  // a '}' Hash's default: new pairs go before it
      return;
    }
    // Keys an id cannot be are left out; ids no change can name are
    // listed read-only.
    if (g.key && *g.key >= INT32_MIN && *g.key <= INT32_MAX) {
      store(g, fieldOf(g.content, {group, static_cast<std::int32_t>(*g.key)}, v));  // a key given twice: Ruby keeps the last value
    }
    g.key.reset();
    return;
  }
}

void onValue(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (place.depth == 0) return;
  onHolderValue(g, place, v);
  if (place.dump == g.partyDump) {
    onPartyDump(g, place, v);
    return;
  }
  if (place.dump == g.actorsDump) {
    onActorsDump(g, place, v);
    return;
  }
  if (place.depth == 1 && place.parent == MarshalKind::Object && is(place.name, "@data") && v.kind == MarshalKind::Array) {
    if (place.dump == g.switchesDump && v.object == holderOf(g, FieldGroup::Switch)) {
      describeHolder(g.content, v, -1, g.model.switches);
    }
    if (place.dump == g.variablesDump && v.object == holderOf(g, FieldGroup::Variable)) {
      describeHolder(g.content, v, -1, g.model.variables);
    }
    return;
  }
  if (place.depth == 2 && place.parent == MarshalKind::Array) {
    if (place.dump == g.switchesDump && place.parentObject == holderOf(g, FieldGroup::Switch)) {
      onIndexed(g, place, v, FieldGroup::Switch);
    }
    if (place.dump == g.variablesDump && place.parentObject == holderOf(g, FieldGroup::Variable)) {
      onIndexed(g, place, v, FieldGroup::Variable);
    }
  }
}

// Fields of a kind whose data the save holds twice cannot be changed: which
// one the game keeps is not for this tool to guess.
bool heldTwice(const Gathered& g, FieldGroup group) {
  switch (group) {
    case FieldGroup::Actor: return g.actorsDumps > 1;
    case FieldGroup::Switch: return g.switchesDumps > 1;
    case FieldGroup::Variable: return g.variablesDumps > 1;
    default: return g.parties > 1;
  }
}

void refuseTwice(Gathered& g) {
  for (auto [group, count] : {std::pair{FieldGroup::Item, g.parties}, std::pair{FieldGroup::Weapon, g.parties},
                              std::pair{FieldGroup::Armor, g.parties}, std::pair{FieldGroup::Switch, g.switchesDumps},
                              std::pair{FieldGroup::Variable, g.variablesDumps}}) {
    FieldHolder& holder = g.model.holder(group);
    if (count > 1) {
      holder.growable = false;
      holder.why = whyText(FieldWhy::Two);
    }
  }
}

// A field as given: read-only where its data is held twice.
SaveField settled(FieldSeen field, bool twice) {
  if (twice) field.why = FieldWhy::Two;
  return asSaveField(field);
}

// The kept fields, sorted, each key once with its last value (Ruby's);
// a group that is another's Hash has that one's fields.
void settleFields(Gathered& g) {
  SaveModel& m = g.model;
  for (auto& group : g.kept) {
    std::stable_sort(group.begin(), group.end(), [](const FieldSeen& a, const FieldSeen& b) { return a.key < b.key; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (i + 1 < group.size() && group[i + 1].key == group[i].key) continue;
      if (out != i) group[out] = std::move(group[i]);
      ++out;
    }
    group.resize(out);
  }
  for (FieldGroup linked : PARTY_HASHES) {
    const std::int32_t object = g.linkedTo[static_cast<std::size_t>(linked)];
    if (object < 0) continue;
    for (FieldGroup other : PARTY_HASHES) {
      if (other == linked || holderOf(g, other) != object) continue;
      for (FieldSeen field : g.kept[static_cast<std::size_t>(other)]) {
        field.key.group = linked;
        field.why = FieldWhy::SameHash;
        if (wanted(g, field.key)) g.kept[static_cast<std::size_t>(linked)].push_back(field);
      }
    }
  }
  for (FieldSeen& field : g.kept[static_cast<std::size_t>(FieldGroup::Actor)]) {
    if (field.key.stat == ActorStat::Name && editable(field) &&
        std::binary_search(g.sharedNames.begin(), g.sharedNames.end(), field.key.id)) {
      field.why = FieldWhy::SharedText;
    }
  }
  std::size_t total = 0;
  for (const auto& group : g.kept) total += group.size();
  m.fields.reserve(total);
  for (auto& group : g.kept) {
    for (const FieldSeen& field : group) m.fields.push_back(settled(field, heldTwice(g, field.key.group)));
    std::vector<FieldSeen>().swap(group);
  }
}

}  // namespace

bool fieldIdAccepted(const FieldKey& key) {
  if (key.group == FieldGroup::Gold) return key.id == 0;
  const std::int32_t max = key.group == FieldGroup::Switch || key.group == FieldGroup::Variable ? MAX_SWITCH_ID : MAX_FIELD_ID;
  return key.id >= 1 && key.id <= max;
}

const FieldHolder& SaveModel::holder(FieldGroup group) const {
  switch (group) {
    case FieldGroup::Item: return items;
    case FieldGroup::Weapon: return weapons;
    case FieldGroup::Armor: return armors;
    case FieldGroup::Switch: return switches;
    default: return variables;
  }
}

FieldHolder& SaveModel::holder(FieldGroup group) {
  return const_cast<FieldHolder&>(static_cast<const SaveModel&>(*this).holder(group));
}

const SaveField* SaveModel::find(const FieldKey& key) const {
  const auto it = std::lower_bound(fields.begin(), fields.end(), key,
                                   [](const SaveField& f, const FieldKey& k) { return f.key < k; });
  return it != fields.end() && it->key == key ? &*it : nullptr;
}

const ActorRecord* SaveModel::actor(std::int32_t id) const {
  const auto it = std::lower_bound(actors.begin(), actors.end(), id,
                                   [](const ActorRecord& a, std::int32_t i) { return a.id < i; });
  return it != actors.end() && it->id == id ? &*it : nullptr;
}

ExpList expListOf(const SaveModel& model, const ActorRecord& actor) {
  ExpList list;
  if (actor.expListAt < 0) return list;
  // Each element as the walk found it: a Fixnum or (index 0) nil, maybe
  // in 'I' wrappers, each followed by its count of no instance variables.
  std::int64_t at = actor.expListAt;
  const auto size = static_cast<std::int64_t>(model.content.size());
  for (std::int64_t i = 0; i < actor.expListCount; ++i) {
    int wrappers = 0;
    while (at < size && model.content[static_cast<std::size_t>(at)] == 'I') {
      ++wrappers;
      ++at;
    }
    if (at >= size) return {};
    const std::uint8_t type = model.content[static_cast<std::size_t>(at++)];
    if (type == '0') {
      list.push_back(std::nullopt);
    } else {
      const std::optional<MarshalLong> n = type == 'i' ? decodeMarshalLong(model.content, at) : std::nullopt;
      if (!n) return {};
      list.push_back(n->value);
      at += n->length;
    }
    for (; wrappers > 0; --wrappers) {
      const std::optional<MarshalLong> none = decodeMarshalLong(model.content, at);
      if (!none) return {};
      at += none->length;
    }
  }
  return list;
}

namespace {

// One walk of the save gathering into `g`: false when its dumps do not
// all read.
bool walkModel(ByteSpan content, Gathered& g) {
  g.content = content;
  g.model.content = content;
  if (g.only != nullptr && g.listing == nullptr) {
    g.actorsWanted = std::any_of(g.only->begin(), g.only->end(), [](const FieldKey& k) { return k.group == FieldGroup::Actor; });
  }
  MarshalVisitor visitor;
  g.summary.content = content;
  g.layout.content = content;
  visitor.enter = [&g](const MarshalPlace& place, const MarshalValue& v) {
    summaryOnEnter(g.summary, place, v);
    layoutOnEnter(g.layout, place, v);
    onEnter(g, place, v);
  };
  visitor.value = [&g](const MarshalPlace& place, const MarshalValue& v) {
    summaryOnValue(g.summary, place, v);
    layoutOnValue(g.layout, place, v);
    onValue(g, place, v);
  };
  const MarshalWalk walk = walkMarshal(content, visitor);
  SaveModel& m = g.model;
  m.summary = summaryOf(g.summary, walk);
  if (walk.damaged()) {
    m.reading = SaveReading::Damaged;
    m.actors.clear();
    return false;
  }
  if (walk.dumps == 0) {
    m.actors.clear();
    return false;
  }
  m.reading = SaveReading::Read;
  refuseTwice(g);
  std::sort(g.sharedNames.begin(), g.sharedNames.end());
  settleFields(g);
  m.party = partyActorIds(g.summary);
  m.partyLayout = settleLayout(g.layout, m.party, g.actorsDumps);
  if (wanted(g, {FieldGroup::Party, 0})) m.fields.push_back(partyField(m));  // the last group: still sorted
  return true;
}

}  // namespace

SaveModel readSaveModel(ByteSpan content, const std::vector<FieldKey>* only) {
  Gathered g;
  g.only = only;
  walkModel(content, g);
  return std::move(g.model);
}

SaveListing listSaveFields(ByteSpan content, const std::vector<FieldKey>& only) {
  SaveListing listing;
  // Room for as many keys as the bytes could hold (3 bytes a pair at
  // least), taken as used: no growth copies one vector into another.
  for (KeyRepeats& r : listing.repeats) r.flat.reserve(content.size() / 3 + 1);
  Gathered g;
  g.only = &only;
  g.listing = &listing;
  const bool read = walkModel(content, g);
  listing.model = std::move(g.model);
  listing.sharedNames = std::move(g.sharedNames);
  std::sort(listing.plainSkills.begin(), listing.plainSkills.end());
  if (!read) return listing;
  for (int group = 0; group < GROUPS; ++group) {
    listing.heldTwice[static_cast<std::size_t>(group)] = heldTwice(g, static_cast<FieldGroup>(group));
  }
  // A group given as a link to another's Hash has that one's fields.
  for (FieldGroup group : PARTY_HASHES) {
    const std::int32_t object = holderOf(g, group);
    for (FieldGroup linked : PARTY_HASHES) {
      if (linked != group && object >= 0 && g.linkedTo[static_cast<std::size_t>(linked)] == object) {
        listing.sameHash[static_cast<std::size_t>(group)].push_back(linked);
      }
    }
  }
  for (KeyRepeats& r : listing.repeats) r.settle();
  return listing;
}

namespace {

// An actor's field as the records give it back: a name's text (the
// actor's name recorded with its fields) and whether a later link shares
// it; a skill learned.
void listedActorField(const SaveListing& listing, const SaveModel& view, FieldSeen& field) {
  if (field.key.stat == ActorStat::Skill) {
    field.value = {ValueType::Boolean, 0, true, {}, {}};
    return;
  }
  if (field.key.stat != ActorStat::Name || nameLengthAt(view.content, field.at) < 0) return;
  const std::optional<std::string>& name = view.actors.front().name;
  field.value = {ValueType::Text, 0, false, name.value_or(std::string()), {}};
  if (editable(field) && std::binary_search(listing.sharedNames.begin(), listing.sharedNames.end(), field.key.id)) {
    field.why = FieldWhy::SharedText;
  }
}

}  // namespace

std::int64_t nameLengthAt(ByteSpan content, std::int64_t at) {
  const auto size = static_cast<std::int64_t>(content.size());
  if (at < 0 || at >= size) return -1;
  if (content[static_cast<std::size_t>(at)] == '"') return at + 1;
  if (content[static_cast<std::size_t>(at)] == 'I' && at + 1 < size && content[static_cast<std::size_t>(at + 1)] == '"') return at + 2;
  return -1;
}

SaveField partyField(const SaveModel& model) {
  SaveField field;
  field.key = {FieldGroup::Party, 0};
  field.value = {ValueType::List, 0, false, {}, model.party};
  field.editable = model.partyLayout.why == FieldWhy::None;
  field.why = whyText(model.partyLayout.why);
  return field;
}

void forEachListedField(SaveListing& listing, const std::function<void(const SaveField&, const SaveModel&)>& each) {
  const SaveModel& model = listing.model;
  if (model.reading != SaveReading::Read) return;
  SaveModel view;
  view.reading = model.reading;
  view.content = model.content;
  for (FieldGroup group : {FieldGroup::Item, FieldGroup::Weapon, FieldGroup::Armor, FieldGroup::Switch, FieldGroup::Variable}) {
    view.holder(group) = model.holder(group);
  }
  RecordReader reader = readRecords(listing.records, model.content);
  ReadRecord record;
  std::int64_t index = -1;
  // The name recorded for the actor whose fields come next.
  std::optional<std::string> name;
  bool named = false;
  const SaveField party = partyField(model);  // read before the walk's records are given
  while (nextRecord(reader, record)) {
    if (record.kind == RecordKind::ActorName) {
      name = std::move(record.name);
      named = true;
      continue;
    }
    ++index;
    FieldSeen& field = record.field;
    const auto group = static_cast<std::size_t>(field.key.group);
    if (field.key.group == FieldGroup::Actor) {
      // Another actor: its name, as recorded with it.
      if (named || view.actors.empty() || view.actors.front().id != field.key.id) {
        view.actors.assign(1, ActorRecord{});
        view.actors.front().id = field.key.id;
        if (named) view.actors.front().name = std::move(name);
        named = false;
      }
    }
    if (record.kind == RecordKind::Replaced || index < listing.firstRecord[group]) continue;
    if (mayRepeat(field.key.group) && !listing.repeats[group].last(static_cast<std::uint32_t>(field.key.id))) continue;
    const int stats = record.kind == RecordKind::LinkedActor ? SINGLE_STATS : 1;
    if (field.key.group != FieldGroup::Actor) {
      std::vector<ActorRecord>().swap(view.actors);
    }
    if (field.key.group == FieldGroup::Actor && record.kind == RecordKind::Field) listedActorField(listing, view, field);
    for (int s = 0; s < stats; ++s) {
      if (stats > 1) field.key.stat = static_cast<ActorStat>(s);
      each(settled(field, listing.heldTwice[group]), view);
    }
    // A group that is this Hash: the same pair, read-only.
    for (FieldGroup same : listing.sameHash[group]) {
      FieldSeen copy = field;
      copy.key.group = same;
      copy.why = FieldWhy::SameHash;
      each(settled(copy, listing.heldTwice[static_cast<std::size_t>(same)]), view);
    }
  }
  std::vector<ActorRecord>().swap(view.actors);
  view.party = model.party;
  each(party, view);
}

SaveModel forEachSaveField(ByteSpan content, const std::function<void(const SaveField&, const SaveModel&)>& each) {
  SaveListing listing = listSaveFields(content);
  forEachListedField(listing, each);
  return std::move(listing.model);
}

SaveSummaryResult summariseSave(ByteSpan content) {
  static const std::vector<FieldKey> none;
  return readSaveModel(content, &none).summary;
}
