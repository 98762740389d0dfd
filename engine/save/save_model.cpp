#include "save/save_model.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "marshal/marshal_integer.h"
#include "marshal/marshal_reader.h"
#include "save/summary_walk.h"
#include "text/utf8_scrub.h"

namespace {

bool is(ByteSpan bytes, std::string_view text) { return bytesAre(bytes, text); }

constexpr std::size_t MAX_NAME_BYTES = 256;

// Why a value cannot be changed, in one line.
const Text WHY_BIGNUM = "数值超出 Fixnum 的范围（Bignum），不能修改";
const Text WHY_LINK = "数值是对存档里另一处的引用，不能修改";
const Text WHY_WRAPPED = "数值带有附加的信息，不能修改";
const Text WHY_TEXT = "数值是文字，不能修改";
const Text WHY_OTHER = "数值不是整数或开关，不能修改";
const Text WHY_TWO = "存档里有两份这样的数据，不知道游戏用哪一份，不能修改";
const Text WHY_HOLDER = "这组数据的写法特殊，不能添加新的项";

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

// What the walk gathers. Object indices count within one dump.
struct Gathered {
  ByteSpan content;
  SaveModel model;
  std::int32_t partyDump = -1, actorsDump = -1, switchesDump = -1, variablesDump = -1;
  std::int32_t parties = 0, actorsDumps = 0, switchesDumps = 0, variablesDumps = 0;
  std::map<FieldKey, SaveField> fields;
  const std::vector<FieldKey>* only = nullptr;  // sorted; none: every field
  // The party's dump: its hashes by object index, their keys as read.
  std::map<std::int32_t, FieldGroup> hashes;
  std::map<std::int32_t, std::int64_t> hashCounts;
  std::map<std::int32_t, std::int64_t> defaultAt;  // a '}' Hash's default value's offset
  std::optional<std::int64_t> key;                  // the pair being read
  // The actors' dump: @data, its Game_Actor elements, their @exp_list.
  std::int32_t actorsData = -1;
  std::map<std::int32_t, std::int32_t> actorOfObject;  // element object index -> id
  std::map<std::int32_t, std::int32_t> expLists;       // @exp_list object index -> actor id
  std::map<std::int32_t, ActorRecord> actors;
  std::int32_t switchesData = -1, variablesData = -1;
  // When set, each field goes here as the walk meets it instead of into
  // `fields`.
  std::function<void(const SaveField&)> sink;
  // The summary, read in the same walk; the party's members from it.
  SummaryGathered summary;
  // The Hash or Array whose elements are each group's fields (the actors':
  // Game_Actors' @data), by object index; -1: none. An instance variable
  // given twice is Ruby's the last time, so a later one replaces what an
  // earlier one gave.
  std::array<std::int32_t, 7> holderObject{-1, -1, -1, -1, -1, -1, -1};
  // The first walk's, when this is the second of a listing: only fields of
  // its last holders are given.
  const Gathered* final = nullptr;
  // Told when a group's fields given so far are no longer the save's.
  std::function<void(FieldGroup)> dropped;
};

std::int32_t& holderOf(Gathered& g, FieldGroup group) { return g.holderObject[static_cast<std::size_t>(group)]; }

// A group's holder begins again (`object`), or its instance variable is
// given again as something else (-1): what came before is not Ruby's.
void replaceHolder(Gathered& g, FieldGroup group, std::int32_t object) {
  holderOf(g, group) = object;
  if (group == FieldGroup::Actor) {
    g.actors.clear();
    g.actorOfObject.clear();
    g.expLists.clear();
  } else {
    g.model.holder(group) = FieldHolder{};
  }
  const auto from = g.fields.lower_bound(FieldKey{group, 0});
  const auto to = g.fields.lower_bound(FieldKey{static_cast<FieldGroup>(static_cast<int>(group) + 1), 0});
  g.fields.erase(from, to);
  if (g.dropped) g.dropped(group);
}

// Keeps a field unless the caller asked for others: a change set needs a
// few fields, not the millions a hostile save may hold. `holder`: the
// object whose element it is.
void store(Gathered& g, const SaveField& field, std::int32_t holder) {
  if (g.final != nullptr && field.key.group != FieldGroup::Gold &&
      holder != g.final->holderObject[static_cast<std::size_t>(field.key.group)]) {
    return;
  }
  if (g.sink) {
    g.sink(field);
    return;
  }
  if (g.only != nullptr && !std::binary_search(g.only->begin(), g.only->end(), field.key)) return;
  g.fields[field.key] = field;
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


void onEnter(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  // An element of Game_Actors' @data begins: a Game_Actor, known by its
  // index, whose instance variables follow.
  if (place.dump == g.actorsDump && place.depth == 2 && place.parent == MarshalKind::Array &&
      place.parentObject == g.actorsData) {
    if (v.kind == MarshalKind::Object && is(v.className, "Game_Actor") && place.index <= 0x7FFFFFFF) {
      const auto id = static_cast<std::int32_t>(place.index);
      g.actorOfObject[v.object] = id;
      g.actors[id].id = id;
    }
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
  if (*group == FieldGroup::Item || *group == FieldGroup::Weapon || *group == FieldGroup::Armor) {
    if (v.kind != MarshalKind::Hash) return;
    g.hashes[v.object] = *group;
    g.hashCounts[v.object] = v.count;
  } else if (v.kind != MarshalKind::Array) {
    return;
  }
  replaceHolder(g, *group, v.object);
  if (*group == FieldGroup::Actor) g.actorsData = v.object;
  if (*group == FieldGroup::Switch) g.switchesData = v.object;
  if (*group == FieldGroup::Variable) g.variablesData = v.object;
}

// A holder's instance variable ends: when it was not the Hash or Array
// that began as it, nothing of its group is the save's any more.
void onHolderValue(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  const std::optional<FieldGroup> group = holderGroup(g, place);
  if (!group) return;
  const bool begun = (v.kind == MarshalKind::Hash || v.kind == MarshalKind::Array) && v.object == holderOf(g, *group);
  if (!begun) replaceHolder(g, *group, -1);
}

void onActorsDump(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (place.depth == 3 && place.parent == MarshalKind::Object) {
    const auto actor = g.actorOfObject.find(place.parentObject);
    if (actor == g.actorOfObject.end()) return;
    const std::int32_t id = actor->second;
    ActorRecord& record = g.actors[id];
    if (is(place.name, "@name")) {
      record.name = v.kind == MarshalKind::String
                        ? std::optional<std::string>(scrubUtf8(v.bytes.first(std::min(v.bytes.size(), MAX_NAME_BYTES))))
                        : std::nullopt;
    }
    for (int s = 0; s < ACTOR_STATS; ++s) {
      if (!is(place.name, ACTOR_STAT_TABLE[s].ivar)) continue;
      SaveField field;
      field.key = {FieldGroup::Actor, id, static_cast<ActorStat>(s)};
      describe(g.content, v, field);
      store(g, field, g.actorsData);  // the last of a name is Ruby's
    }
    // @exp_list given again as anything but the Array that began: no
    // levels from it.
    if (is(place.name, "@exp_list")) {
      const auto list = g.expLists.find(v.object);
      if (v.kind != MarshalKind::Array || list == g.expLists.end() || list->second != id) {
        if (list != g.expLists.end() && list->second == id) g.expLists.erase(list);
        record.expList.clear();
      }
    }
    return;
  }
  // @exp_list: an Array of Fixnums, index = level; index 0 is no level
  // and the game's scripts leave it nil (Array.new(101)).
  if (place.depth == 4 && place.parent == MarshalKind::Array) {
    const auto list = g.expLists.find(place.parentObject);
    if (list == g.expLists.end()) return;
    std::vector<std::int64_t>& exp = g.actors[list->second].expList;
    const bool fits = static_cast<std::int64_t>(exp.size()) == place.index;
    if (fits && (v.kind == MarshalKind::Fixnum || (v.kind == MarshalKind::Nil && place.index == 0))) {
      exp.push_back(v.kind == MarshalKind::Fixnum ? v.integer : 0);
    } else {
      g.expLists.erase(list);  // not what the game's scripts write: no levels from it
      exp.clear();
    }
  }
}

// A switch or a variable: ids begin at 1 (index 0 is none).
void onIndexed(Gathered& g, const MarshalPlace& place, const MarshalValue& v, FieldGroup group) {
  if (place.index < 1 || place.index > 0x7FFFFFFF) return;
  SaveField field;
  field.key = {group, static_cast<std::int32_t>(place.index)};
  describe(g.content, v, field);
  store(g, field, place.parentObject);
}

void onValue(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (place.depth == 0) return;
  onHolderValue(g, place, v);
  SaveModel& m = g.model;
  if (place.dump == g.partyDump) {
    if (place.depth == 1 && place.parent == MarshalKind::Object) {
      if (is(place.name, "@gold")) {
        SaveField field;
        field.key = {FieldGroup::Gold, 0};
        describe(g.content, v, field);
        store(g, field, -1);
      } else if (v.kind == MarshalKind::Hash && g.hashes.count(v.object) != 0) {
        const auto at = g.defaultAt.find(v.object);
        describeHolder(g.content, v, at == g.defaultAt.end() ? -1 : at->second, m.holder(g.hashes[v.object]));
      }
      return;
    }
    if (place.depth == 2 && place.parent == MarshalKind::Hash) {
      const auto hash = g.hashes.find(place.parentObject);
      if (hash == g.hashes.end()) return;
      if (place.isKey) {
        // A key in a Bignum's form that fits is the same Integer to Ruby.
        const bool integer = v.kind == MarshalKind::Fixnum || (v.kind == MarshalKind::Bignum && v.fits);
        g.key = integer ? std::optional<std::int64_t>(v.integer) : std::nullopt;
        return;
      }
      if (place.index == g.hashCounts[place.parentObject]) {
        g.defaultAt[place.parentObject] = v.offset;  // a '}' Hash's default: new pairs go before it
        return;
      }
      if (g.key && *g.key >= 0 && *g.key <= 0x7FFFFFFF) {
        SaveField field;
        field.key = {hash->second, static_cast<std::int32_t>(*g.key)};
        describe(g.content, v, field);
        store(g, field, place.parentObject);  // a key given twice: Ruby keeps the last value
      }
      g.key.reset();
      return;
    }
    return;
  }
  if (place.dump == g.actorsDump) {
    onActorsDump(g, place, v);
    return;
  }
  if (place.depth == 1 && place.parent == MarshalKind::Object && is(place.name, "@data") && v.kind == MarshalKind::Array) {
    if (place.dump == g.switchesDump) describeHolder(g.content, v, -1, m.switches);
    if (place.dump == g.variablesDump) describeHolder(g.content, v, -1, m.variables);
    return;
  }
  if (place.depth == 2 && place.parent == MarshalKind::Array) {
    if (place.dump == g.switchesDump && place.parentObject == g.switchesData) onIndexed(g, place, v, FieldGroup::Switch);
    if (place.dump == g.variablesDump && place.parentObject == g.variablesData) {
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

void refuseTwice(SaveField& field) {
  field.editable = false;
  field.why = WHY_TWO;
}

void refuseTwice(Gathered& g) {
  for (auto& [key, field] : g.fields) {
    if (heldTwice(g, key.group)) refuseTwice(field);
  }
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

}  // namespace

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

namespace {

// One walk of the save gathering into `g`: false when its dumps do not
// all read.
bool walkModel(ByteSpan content, Gathered& g) {
  g.content = content;
  MarshalVisitor visitor;
  g.summary.content = content;
  visitor.enter = [&g](const MarshalPlace& place, const MarshalValue& v) {
    summaryOnEnter(g.summary, place, v);
    onEnter(g, place, v);
    // An actor's @exp_list begins: its elements follow.
    if (place.dump == g.actorsDump && place.depth == 3 && place.parent == MarshalKind::Object &&
        is(place.name, "@exp_list") && v.kind == MarshalKind::Array) {
      const auto actor = g.actorOfObject.find(place.parentObject);
      if (actor != g.actorOfObject.end()) {
        g.expLists[v.object] = actor->second;
        g.actors[actor->second].expList.clear();
      }
    }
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
    return false;
  }
  if (walk.dumps == 0) return false;
  m.reading = SaveReading::Read;
  refuseTwice(g);
  // Each node freed as its field moves: the map and the list never both whole.
  m.fields.reserve(g.fields.size());
  while (!g.fields.empty()) m.fields.push_back(std::move(g.fields.extract(g.fields.begin()).mapped()));
  // An actor's name as the summary has it: given as a link, followed.
  const std::map<std::int64_t, std::string> names = gameActorNames(g.summary);
  for (auto& [id, actor] : g.actors) {
    const auto name = names.find(id);
    if (name != names.end()) actor.name = name->second;
    m.actors.push_back(std::move(actor));
  }
  m.party = partyActorIds(g.summary);
  return true;
}

// The keys of a group's fields as the first walk of a listing meets them,
// then, sorted, each key that comes more than once followed by how many
// times: only its last is Ruby's. One flat vector, made over in place, so
// that a save of millions of pairs costs 4 bytes a pair (8 an actor's
// variable) and no more.
template <class Key>
struct Repeats {
  std::vector<Key> flat;

  void settle() {
    std::sort(flat.begin(), flat.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < flat.size();) {
      std::size_t j = i + 1;
      while (j < flat.size() && flat[j] == flat[i]) ++j;
      if (j - i > 1) {  // two slots from at least two: never ahead of i
        const Key key = flat[i];
        flat[kept++] = key;
        flat[kept++] = static_cast<Key>(j - i);
      }
      i = j;
    }
    flat.resize(kept);
  }

  // True when this meeting of `key` is its last.
  bool last(Key key) {
    std::size_t low = 0, high = flat.size() / 2;
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      if (flat[2 * mid] < key) low = mid + 1; else high = mid;
    }
    if (low == flat.size() / 2 || flat[2 * low] != key) return true;
    return --flat[2 * low + 1] == 0;
  }
};

std::uint64_t actorKey(const FieldKey& key) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.id)) << 4) | static_cast<std::uint64_t>(key.stat);
}

// Only a Hash's pairs and an object's instance variables can name a field
// twice; an Array's index is its own.
bool mayRepeat(FieldGroup group) { return group != FieldGroup::Switch && group != FieldGroup::Variable; }

}  // namespace

SaveModel readSaveModel(ByteSpan content, const std::vector<FieldKey>* only) {
  Gathered g;
  g.only = only;
  walkModel(content, g);
  return std::move(g.model);
}

SaveModel forEachSaveField(ByteSpan content, const std::function<void(const SaveField&, const SaveModel&)>& each) {
  // The first walk keeps no field: it learns the last holder of each group,
  // which kinds of data the save holds twice and which keys come more than
  // once. Room for as many keys as the bytes could hold, taken as used.
  Gathered first;
  std::array<Repeats<std::uint32_t>, 4> ids;  // gold, items, weapons, armours: by id
  Repeats<std::uint64_t> actorStats;
  for (auto& r : ids) r.flat.reserve(content.size() / 3 + 1);
  actorStats.flat.reserve(content.size() / 3 + 1);
  first.sink = [&](const SaveField& field) {
    if (field.key.group == FieldGroup::Actor) {
      actorStats.flat.push_back(actorKey(field.key));
    } else if (mayRepeat(field.key.group)) {
      ids[static_cast<std::size_t>(field.key.group)].flat.push_back(static_cast<std::uint32_t>(field.key.id));
    }
  };
  first.dropped = [&](FieldGroup group) {
    if (group == FieldGroup::Actor) actorStats.flat.clear();
    if (mayRepeat(group) && group != FieldGroup::Actor) ids[static_cast<std::size_t>(group)].flat.clear();
  };
  if (!walkModel(content, first)) return std::move(first.model);
  for (auto& r : ids) r.settle();
  actorStats.settle();
  Gathered second;
  second.final = &first;
  second.sink = [&](const SaveField& field) {
    const bool last = field.key.group == FieldGroup::Actor ? actorStats.last(actorKey(field.key))
                      : mayRepeat(field.key.group) ? ids[static_cast<std::size_t>(field.key.group)].last(static_cast<std::uint32_t>(field.key.id))
                                                   : true;
    if (!last) return;
    if (!heldTwice(first, field.key.group)) {
      each(field, first.model);
      return;
    }
    SaveField refused = field;
    refuseTwice(refused);
    each(refused, first.model);
  };
  walkModel(content, second);
  return std::move(first.model);
}

SaveSummaryResult summariseSave(ByteSpan content) {
  static const std::vector<FieldKey> none;
  return readSaveModel(content, &none).summary;
}
