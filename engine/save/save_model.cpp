#include "save/save_model.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "marshal/marshal_integer.h"
#include "marshal/marshal_reader.h"
#include "save/summary_walk.h"
#include "text/utf8_scrub.h"

namespace {

bool is(ByteSpan bytes, std::string_view text) { return bytesAre(bytes, text); }

constexpr std::size_t MAX_NAME_BYTES = 256;
constexpr int GROUPS = 7;
constexpr FieldGroup PARTY_HASHES[] = {FieldGroup::Item, FieldGroup::Weapon, FieldGroup::Armor};

// Why a value cannot be changed, in one line.
const Text WHY_BIGNUM = "数值超出 Fixnum 的范围（Bignum），不能修改";
const Text WHY_LINK = "数值是对存档里另一处的引用，不能修改";
const Text WHY_WRAPPED = "数值带有附加的信息，不能修改";
const Text WHY_TEXT = "数值是文字，不能修改";
const Text WHY_OTHER = "数值不是整数或开关，不能修改";
const Text WHY_TWO = "存档里有两份这样的数据，不知道游戏用哪一份，不能修改";
const Text WHY_HOLDER = "这组数据的写法特殊，不能添加新的项";
const Text WHY_ID = "编号不在 1～999999999 之间，不能修改";
const Text WHY_SWITCH_ID = "编号不在 1～5000 之间，不能修改";
const Text WHY_SAME_HASH = "这组数据和另一组是存档里的同一个 Hash（引用），不能修改";
const Text WHY_ACTOR_LINK = "这个角色是对存档里另一个角色的引用，不能修改";
const Text WHY_EXP_LIST_LINK = "这个角色的经验表是对存档里另一处的引用，不能改等级和经验";
const Text WHY_NO_LEVEL = "存档里没有这个角色的等级，不能改经验";
const Text WHY_NO_EXP = "存档里没有这个角色的经验，不能改等级";
const Text WHY_EXP_FIXED = "这个角色的经验不能改写，等级和它一起改变，也不能修改";
const Text WHY_LEVEL_FIXED = "这个角色的等级不能改写，经验和它一起改变，也不能修改";

bool partyHash(FieldGroup group) {
  return group == FieldGroup::Item || group == FieldGroup::Weapon || group == FieldGroup::Armor;
}

// A value as a field holds it, and whether its bytes are the value alone.
void describe(ByteSpan content, const MarshalValue& v, SaveField& field) {
  field.at = v.offset;
  field.extent = v.end - v.offset;
  const std::uint8_t first = content[static_cast<std::size_t>(v.offset)];
  field.editable = false;
  switch (v.kind) {
    case MarshalKind::Fixnum:
      field.value = {ValueType::Integer, v.integer, false};
      field.editable = first == 'i';
      break;
    case MarshalKind::True:
    case MarshalKind::False:
      field.value = {ValueType::Boolean, 0, v.kind == MarshalKind::True};
      field.editable = first == 'T' || first == 'F';
      break;
    case MarshalKind::Nil:
      field.value = {ValueType::Nil, 0, false};
      field.editable = first == '0';
      break;
    case MarshalKind::Bignum:
      field.value = {v.fits ? ValueType::Integer : ValueType::Other, v.integer, false};
      field.why = WHY_BIGNUM;
      return;
    default:
      field.value = {ValueType::Other, 0, false};
      field.why = v.kind == MarshalKind::ObjectLink ? WHY_LINK : v.kind == MarshalKind::String ? WHY_TEXT : WHY_OTHER;
      return;
  }
  if (!field.editable) field.why = WHY_WRAPPED;
}

void refuse(SaveField& field, const Text& why) {
  field.editable = false;
  field.why = why;
}

// The field of `key` whose value is `v`: an id no change can name is
// read-only, whatever its value.
SaveField fieldOf(ByteSpan content, const FieldKey& key, const MarshalValue& v) {
  SaveField field;
  field.key = key;
  describe(content, v, field);
  if (!fieldIdAccepted(key)) {
    refuse(field, key.group == FieldGroup::Switch || key.group == FieldGroup::Variable ? WHY_SWITCH_ID : WHY_ID);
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
  std::array<SaveField, ACTOR_STATS> stats;
  std::array<bool, ACTOR_STATS> has{};
  const Text* whyNoList = &WHY_NO_EXP_LIST;
  // Its own @exp_list Array while its elements are read.
  std::int32_t listObject = -1;
  std::int64_t listFirstAt = -1;
  bool listFits = false;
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
  std::array<std::vector<SaveField>, GROUPS> kept;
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
  // When set, each field goes here as the walk meets it instead of being
  // kept; an actor's field with its actor.
  std::function<void(const SaveField&, const ActorRecord*)> sink;
  // The summary, read in the same walk; the party's members from it.
  SummaryGathered summary;
  // The Hash or Array whose elements are each group's fields (the actors':
  // Game_Actors' @data), by object index; -1: none. An instance variable
  // given twice is Ruby's the last time, so a later one replaces what an
  // earlier one gave.
  std::array<std::int32_t, GROUPS> holderObject{-1, -1, -1, -1, -1, -1, -1};
  // The first walk's, when this is the second of a listing: only fields of
  // its last holders are given.
  const Gathered* final = nullptr;
  // Told when a group's fields given so far are no longer the save's.
  std::function<void(FieldGroup)> dropped;
};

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
  if (g.dropped) g.dropped(group);
}

// Gives or keeps a field: a change set needs a few fields, not the
// millions a hostile save may hold. `holder`: the object whose element it
// is; `actor`: an actor's field's actor.
void store(Gathered& g, const SaveField& field, std::int32_t holder, const ActorRecord* actor = nullptr) {
  if (g.final != nullptr && field.key.group != FieldGroup::Gold &&
      holder != g.final->holderObject[static_cast<std::size_t>(field.key.group)]) {
    return;
  }
  if (g.sink) {
    g.sink(field, actor);
    return;
  }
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
      a.whyNoList = &WHY_NO_EXP_LIST;
      a.listObject = -1;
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
    holder.why = WHY_SAME_HASH;
  }
}

// The fields of an actor whose @data element is a link to another one:
// the same object, read-only; their values are the other's.
void onLinkedActor(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (!std::binary_search(g.actorObjects.begin(), g.actorObjects.end(), v.object) || place.index > 0x7FFFFFFF) return;
  ActorRecord record;
  record.id = static_cast<std::int32_t>(place.index);
  if (!g.sink && actorWanted(g, record.id)) g.model.actors.push_back(record);
  for (int s = 0; s < ACTOR_STATS; ++s) {
    SaveField field = fieldOf(g.content, {FieldGroup::Actor, record.id, static_cast<ActorStat>(s)}, v);
    if (fieldIdAccepted(field.key)) refuse(field, WHY_ACTOR_LINK);
    store(g, field, place.parentObject, &record);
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
  const SaveField& level = a.stats[static_cast<std::size_t>(ActorStat::Level)];
  // Each of the two is written with the other: both must be values alone.
  const bool levelPlain = hasLevel && level.editable;
  const bool expPlain = a.has[static_cast<std::size_t>(ActorStat::Exp)] && a.stats[static_cast<std::size_t>(ActorStat::Exp)].editable;
  for (int s = 0; s < ACTOR_STATS; ++s) {
    if (!a.has[static_cast<std::size_t>(s)]) continue;
    SaveField& field = a.stats[static_cast<std::size_t>(s)];
    const auto stat = static_cast<ActorStat>(s);
    if (field.editable && (stat == ActorStat::Level || stat == ActorStat::Exp)) {
      // Level and experience change together through the list, as
      // Game_Actor#exp= makes them; it raises where the level and the one
      // after it are not in the list.
      if (record.expListAt < 0) {
        refuse(field, *a.whyNoList);
      } else if (stat == ActorStat::Level && !a.has[static_cast<std::size_t>(ActorStat::Exp)]) {
        refuse(field, WHY_NO_EXP);
      } else if (stat == ActorStat::Level && !expPlain) {
        refuse(field, WHY_EXP_FIXED);
      } else if (stat == ActorStat::Exp && !hasLevel) {
        refuse(field, WHY_NO_LEVEL);
      } else if (stat == ActorStat::Exp && !levelPlain && level.value.type == ValueType::Integer) {
        refuse(field, WHY_LEVEL_FIXED);
      } else if (stat == ActorStat::Exp && level.value.type != ValueType::Integer) {
        refuse(field, WHY_LEVEL_NOT_INTEGER);
      } else if (stat == ActorStat::Exp && (level.value.integer < 1 || level.value.integer > record.expListCount - 2)) {
        refuse(field, WHY_LEVEL_OUTSIDE);
      }
    }
    store(g, field, holderOf(g, FieldGroup::Actor), &record);
  }
  if (!g.sink && actorWanted(g, record.id)) g.model.actors.push_back(record);
  a.object = -1;
}

// The actor's own @exp_list, or a link to another actor's, once its value
// is read: the last one given is Ruby's.
void onExpList(Gathered& g, const MarshalValue& v) {
  ActorBeingRead& a = g.actor;
  a.record.expListAt = -1;
  a.record.expListCount = 0;
  a.whyNoList = &WHY_NO_EXP_LIST;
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
      a.whyNoList = &WHY_EXP_LIST_LINK;
    }
  }
  a.listObject = -1;
}

void onActorsDump(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (!g.actorsWanted) return;
  ActorBeingRead& a = g.actor;
  if (isActorElement(g, place)) {
    if (a.object >= 0 && v.object == a.object && v.kind == MarshalKind::Object) finishActor(g);
    if (v.kind == MarshalKind::ObjectLink) onLinkedActor(g, place, v);
    return;
  }
  if (a.object < 0) return;
  if (place.depth == 3 && place.parent == MarshalKind::Object && place.parentObject == a.object) {
    if (is(place.name, "@name")) {
      a.record.name = v.kind == MarshalKind::String
                          ? std::optional<std::string>(scrubUtf8(v.bytes.first(std::min(v.bytes.size(), MAX_NAME_BYTES))))
                          : std::nullopt;
    }
    if (is(place.name, "@exp_list")) onExpList(g, v);
    for (int s = 0; s < ACTOR_STATS; ++s) {
      if (!is(place.name, ACTOR_STAT_TABLE[s].ivar)) continue;
      // The last of a name is Ruby's.
      a.stats[static_cast<std::size_t>(s)] = fieldOf(g.content, {FieldGroup::Actor, a.record.id, static_cast<ActorStat>(s)}, v);
      a.has[static_cast<std::size_t>(s)] = true;
    }
    return;
  }
  // @exp_list: an Array of Fixnums, index = level; index 0 is no level
  // and the game's scripts leave it nil (Array.new(101)).
  if (place.depth == 4 && place.parent == MarshalKind::Array && place.parentObject == a.listObject) {
    if (place.index == 0) a.listFirstAt = v.offset;
    a.listFits = a.listFits && (v.kind == MarshalKind::Fixnum || (v.kind == MarshalKind::Nil && place.index == 0));
  }
}

// A switch or a variable: ids begin at 1; index 0 is none, listed only
// when it holds anything but the nil the game's scripts leave there.
void onIndexed(Gathered& g, const MarshalPlace& place, const MarshalValue& v, FieldGroup group) {
  if (place.index > 0x7FFFFFFF || (place.index == 0 && v.kind == MarshalKind::Nil)) return;
  store(g, fieldOf(g.content, {group, static_cast<std::int32_t>(place.index)}, v), place.parentObject);
}

void onPartyDump(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (place.depth == 1 && place.parent == MarshalKind::Object) {
    if (is(place.name, "@gold")) {
      store(g, fieldOf(g.content, {FieldGroup::Gold, 0}, v), -1);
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
      store(g, fieldOf(g.content, {group, static_cast<std::int32_t>(*g.key)}, v), place.parentObject);  // a key given twice: Ruby keeps the last value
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
      holder.why = WHY_TWO;
    }
  }
}

// A field as given: read-only where its data is held twice, or where its
// group is another's Hash.
SaveField settled(const Gathered& g, SaveField field) {
  if (heldTwice(g, field.key.group)) refuse(field, WHY_TWO);
  return field;
}

// The kept fields, sorted, each key once with its last value (Ruby's);
// a group that is another's Hash has that one's fields.
void settleFields(Gathered& g) {
  SaveModel& m = g.model;
  for (auto& group : g.kept) {
    std::stable_sort(group.begin(), group.end(), [](const SaveField& a, const SaveField& b) { return a.key < b.key; });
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
      for (SaveField field : g.kept[static_cast<std::size_t>(other)]) {
        field.key.group = linked;
        refuse(field, WHY_SAME_HASH);
        if (wanted(g, field.key)) g.kept[static_cast<std::size_t>(linked)].push_back(field);
      }
    }
  }
  std::size_t total = 0;
  for (const auto& group : g.kept) total += group.size();
  m.fields.reserve(total);
  for (auto& group : g.kept) {
    for (SaveField& field : group) m.fields.push_back(settled(g, std::move(field)));
    std::vector<SaveField>().swap(group);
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
  if (g.only != nullptr) {
    g.actorsWanted = std::any_of(g.only->begin(), g.only->end(), [](const FieldKey& k) { return k.group == FieldGroup::Actor; });
  }
  MarshalVisitor visitor;
  g.summary.content = content;
  visitor.enter = [&g](const MarshalPlace& place, const MarshalValue& v) {
    summaryOnEnter(g.summary, place, v);
    onEnter(g, place, v);
  };
  visitor.value = [&g](const MarshalPlace& place, const MarshalValue& v) {
    summaryOnValue(g.summary, place, v);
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
  if (!g.sink) settleFields(g);
  m.party = partyActorIds(g.summary);
  return true;
}

// The keys of a group's fields as the first walk of a listing meets them,
// then, sorted, each key that comes more than once followed by how many
// times: only its last is Ruby's. One flat vector, made over in place, so
// that a save of millions of pairs costs 4 bytes a pair and no more.
struct Repeats {
  std::vector<std::uint32_t> flat;

  void settle() {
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

  // True when this meeting of `key` is its last.
  bool last(std::uint32_t key) {
    std::size_t low = 0, high = flat.size() / 2;
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      if (flat[2 * mid] < key) low = mid + 1; else high = mid;
    }
    if (low == flat.size() / 2 || flat[2 * low] != key) return true;
    return --flat[2 * low + 1] == 0;
  }
};

// Only a Hash's pairs and the party's instance variables can name a field
// twice: an Array's index is its own, and an actor's fields are given once
// at its end.
bool mayRepeat(FieldGroup group) { return group == FieldGroup::Gold || partyHash(group); }

}  // namespace

SaveModel readSaveModel(ByteSpan content, const std::vector<FieldKey>* only) {
  Gathered g;
  g.only = only;
  walkModel(content, g);
  return std::move(g.model);
}

SaveModel forEachSaveField(ByteSpan content, const std::function<void(const SaveField&, const SaveModel&)>& each) {
  // The first walk keeps no field: it learns the last holder of each group,
  // which kinds of data the save holds twice, which group is another's
  // Hash and which keys come more than once.
  Gathered first;
  // Room for as many keys as the bytes could hold (3 bytes a pair at
  // least), taken as used: no growth copies one vector into another.
  std::array<Repeats, 4> ids;  // gold, items, weapons, armours: by id
  for (Repeats& r : ids) r.flat.reserve(content.size() / 3 + 1);
  first.sink = [&](const SaveField& field, const ActorRecord*) {
    if (mayRepeat(field.key.group)) {
      ids[static_cast<std::size_t>(field.key.group)].flat.push_back(static_cast<std::uint32_t>(field.key.id));
    }
  };
  first.dropped = [&](FieldGroup group) {
    if (mayRepeat(group) && group != FieldGroup::Gold) ids[static_cast<std::size_t>(group)].flat.clear();
  };
  if (!walkModel(content, first)) return std::move(first.model);
  for (auto& r : ids) r.settle();
  // The second walk finds the actors and their lists again.
  std::vector<std::int32_t>().swap(first.actorObjects);
  std::vector<ExpSpot>().swap(first.expLists);
  // The second gives each field of the last holders, its last time; an
  // actor's with its actor alone.
  SaveModel view;
  view.reading = first.model.reading;
  view.content = content;
  for (FieldGroup group : {FieldGroup::Item, FieldGroup::Weapon, FieldGroup::Armor, FieldGroup::Switch, FieldGroup::Variable}) {
    view.holder(group) = first.model.holder(group);
  }
  Gathered second;
  second.final = &first;
  second.sink = [&](const SaveField& field, const ActorRecord* actor) {
    const std::size_t group = static_cast<std::size_t>(field.key.group);
    if (mayRepeat(field.key.group) && !ids[group].last(static_cast<std::uint32_t>(field.key.id))) return;
    view.actors.clear();
    if (actor != nullptr) view.actors.push_back(*actor);
    each(settled(first, field), view);
    // A group that is this Hash: the same pair, read-only.
    if (!partyHash(field.key.group)) return;
    for (FieldGroup linked : PARTY_HASHES) {
      if (first.linkedTo[static_cast<std::size_t>(linked)] != first.holderObject[group] || linked == field.key.group) continue;
      SaveField same = field;
      same.key.group = linked;
      refuse(same, WHY_SAME_HASH);
      each(settled(first, same), view);
    }
  };
  walkModel(content, second);
  SaveModel last;
  last.reading = first.model.reading;
  last.summary = std::move(first.model.summary);
  last.party = std::move(first.model.party);
  for (FieldGroup group : {FieldGroup::Item, FieldGroup::Weapon, FieldGroup::Armor, FieldGroup::Switch, FieldGroup::Variable}) {
    last.holder(group) = first.model.holder(group);
  }
  return last;
}

SaveSummaryResult summariseSave(ByteSpan content) {
  static const std::vector<FieldKey> none;
  return readSaveModel(content, &none).summary;
}
