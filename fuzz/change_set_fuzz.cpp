// libFuzzer target over change sets: planChanges, and saveEdits writing them.
//
// Input: one byte n, then n bytes that draw a change set, then the save's
// bytes (the seeds hold saves Ruby wrote, so the fuzzer mutates both the
// set and the save). The set picks fields among the model's and new ids
// (items not held, switches and variables past the end, ids 0 and out of
// range), values in and out of range and of the wrong kind, levels and
// experience from the actor's own list. Checked on every input, without
// trusting the model for the bytes: a refused set plans nothing; a planned
// one keeps every byte outside its edits, in order, still walks as Marshal
// with as many dumps, and a fresh model of the result reads each changed
// field back as asked (level and experience matching through @exp_list)
// and every other field as before. Some planned sets are also written by
// the real writer: the file then holds exactly the planned bytes and the
// backup the original. And whatever the model lists as editable a set
// takes with the field's own value.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "base/clock.h"
#include "save/change_plan.h"
#include "marshal/marshal_reader.h"
#include "save/save_model.h"
#include "session/save_edits.h"
#include "session/save_open.h"
#include "store/save_write.h"
#include "text/codec.h"

namespace {

// The set being checked, printed with a broken invariant.
std::vector<FieldChange> currentSet;

void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    for (const FieldChange& c : currentSet) {
      const char* type = c.value.type == ValueType::Integer ? "" : c.value.type == ValueType::Boolean ? " (boolean)" : " (other)";
      std::fprintf(stderr, "  %s = %lld%s\n", fieldName(c.key).c_str(),
                   static_cast<long long>(c.value.type == ValueType::Boolean ? c.value.flag : c.value.integer), type);
    }
    std::abort();
  }
}

// The bytes that draw the set; zeros once they run out.
struct Draw {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint32_t byte() { return at < size ? data[at++] : 0; }
  std::uint32_t word() { return byte() | byte() << 8; }
  std::uint32_t quad() { return word() | word() << 16; }
};

FieldValue integer(std::int64_t n) { return {ValueType::Integer, n, false}; }

// A value for the field: its own, the limits and one past them, any in
// range, or of another kind.
FieldValue drawValue(Draw& d, const SaveModel& model, const FieldKey& key) {
  const FieldLimits limits = limitsOf(key, GameLimits{});
  const ActorRecord* actor = key.group == FieldGroup::Actor ? model.actor(key.id) : nullptr;
  const std::uint32_t how = d.byte();
  const ExpList list = actor != nullptr ? expListOf(model, *actor) : ExpList{};
  if (!list.empty() && how < 128) {
    const auto size = static_cast<std::int64_t>(list.size());
    const std::int64_t level = static_cast<std::int64_t>(d.byte()) % (size + 1);
    if (key.stat == ActorStat::Level) return integer(level);
    const std::int64_t exp = list[static_cast<std::size_t>(std::min(level, size - 1))].value_or(0);
    return integer(exp + static_cast<std::int64_t>(d.byte() % 3) - 1);
  }
  if (limits.boolean && how % 2 == 0) return {ValueType::Boolean, 0, (how & 2) != 0};
  switch (how % 8) {
    case 0: {
      const SaveField* field = model.find(key);
      return field != nullptr ? field->value : integer(0);
    }
    case 1: return integer(limits.min);
    case 2: return integer(limits.max);
    case 3: return integer(limits.min - 1);
    case 4: return integer(limits.max + 1);
    case 5: return integer(limits.min + static_cast<std::int64_t>(d.quad() % static_cast<std::uint64_t>(limits.max - limits.min + 1)));
    case 6: return {ValueType::Boolean, 0, (how & 16) != 0};
    default: return {ValueType::Nil, 0, false};
  }
}

// An id near a holder's end, or one of the edges of the ids.
std::int32_t drawNewId(Draw& d, const FieldHolder& holder) {
  const std::uint32_t how = d.byte();
  switch (how % 7) {
    case 6: return 0x7FFFFFFF >> (d.byte() % 31);
    case 0: return static_cast<std::int32_t>(holder.count) + static_cast<std::int32_t>(d.byte() % 8) - 2;
    case 1: return static_cast<std::int32_t>(d.word() % 1100);
    case 2: return 0;
    case 3: return -static_cast<std::int32_t>(d.byte());
    case 4: return 999 + static_cast<std::int32_t>(d.byte() % 3);
    default: return 4990 + static_cast<std::int32_t>(d.byte() % 20);
  }
}

FieldKey drawKey(Draw& d, const SaveModel& model) {
  const std::uint32_t how = d.byte();
  if (how % 8 < 4 && !model.fields.empty()) return model.fields[d.word() % model.fields.size()].key;
  if (how % 8 == 4) {
    const auto group = static_cast<FieldGroup>(static_cast<int>(FieldGroup::Item) + static_cast<int>(d.byte() % 3));
    const FieldHolder& holder = group == FieldGroup::Item ? model.items : group == FieldGroup::Weapon ? model.weapons : model.armors;
    return {group, drawNewId(d, holder), ActorStat::Level};
  }
  if (how % 8 == 5) {
    const bool isSwitch = d.byte() % 2 == 0;
    return {isSwitch ? FieldGroup::Switch : FieldGroup::Variable, drawNewId(d, isSwitch ? model.switches : model.variables),
            ActorStat::Level};
  }
  if (how % 8 == 6 && !model.actors.empty()) {
    const ActorRecord& actor = model.actors[d.byte() % model.actors.size()];
    return {FieldGroup::Actor, actor.id, d.byte() % 2 == 0 ? ActorStat::Level : ActorStat::Exp};
  }
  return {FieldGroup::Actor, static_cast<std::int32_t>(d.byte() % 10), static_cast<ActorStat>(d.byte() % ACTOR_STATS)};
}

std::vector<FieldChange> drawChanges(Draw& d, const SaveModel& model, std::uint32_t count) {
  std::vector<FieldChange> changes;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Now and then the same field again, which must be refused.
    if (!changes.empty() && d.byte() == 0xFF) {
      changes.push_back(changes[d.byte() % changes.size()]);
      continue;
    }
    const FieldKey key = drawKey(d, model);
    changes.push_back({key, drawValue(d, model, key)});
  }
  return changes;
}

// (a) The result, walked edit by edit: each run between the edits is the
// original's run, each edit's place holds what it inserts, in order, and
// nothing is left over.
void checkRuns(ByteSpan original, const std::vector<ByteEdit>& edits, ByteSpan result) {
  std::size_t from = 0, out = 0;
  for (const ByteEdit& e : edits) {
    check(e.at >= static_cast<std::int64_t>(from) && e.removed >= 0 &&
              e.at + e.removed <= static_cast<std::int64_t>(original.size()),
          "edits are sorted, apart and inside the save");
    const auto at = static_cast<std::size_t>(e.at);
    check(out + (at - from) + e.inserted.size() <= result.size(), "the result holds every run");
    check(std::equal(original.begin() + static_cast<std::ptrdiff_t>(from), original.begin() + static_cast<std::ptrdiff_t>(at),
                     result.begin() + static_cast<std::ptrdiff_t>(out)),
          "bytes between edits are kept, in order");
    out += at - from;
    check(std::equal(e.inserted.begin(), e.inserted.end(), result.begin() + static_cast<std::ptrdiff_t>(out)),
          "an edit's place holds its bytes");
    out += e.inserted.size();
    from = at + static_cast<std::size_t>(e.removed);
  }
  check(result.size() - out == original.size() - from, "the result ends with the save's tail");
  check(std::equal(original.begin() + static_cast<std::ptrdiff_t>(from), original.end(),
                   result.begin() + static_cast<std::ptrdiff_t>(out)),
        "bytes after the last edit are kept");
}

bool sameField(const SaveField& a, const SaveField& b) {
  return a.value == b.value && a.editable == b.editable;
}

// Level and experience as Game_Actor#exp= leaves them: the experience
// reaches the level's and not the next level's (while the next is named).
bool levelFits(const ExpList& list, std::int64_t level, std::int64_t exp) {
  const auto size = static_cast<std::int64_t>(list.size());
  if (level < 1 || level + 1 >= size) return false;
  const std::optional<std::int64_t> here = list[static_cast<std::size_t>(level)];
  const std::optional<std::int64_t> next = list[static_cast<std::size_t>(level + 1)];
  return here && next && exp >= *here && (*next <= 0 || exp < *next);
}

// (c) and (d): the fresh model of the result against the old one and the
// set.
void checkReadBack(const SaveModel& before, const SaveModel& after, const std::vector<FieldChange>& changes,
                   const ChangePlan& plan) {
  std::map<FieldKey, FieldValue> asked;
  for (const FieldChange& c : changes) asked[c.key] = c.value;
  std::map<FieldKey, FieldValue> changed = asked;
  for (const FieldChange& f : plan.follows) {
    check(f.key.group == FieldGroup::Actor && (f.key.stat == ActorStat::Level || f.key.stat == ActorStat::Exp),
          "only levels and experience follow");
    check(asked.count(f.key) == 0, "a field asked for does not follow");
    const FieldKey other{FieldGroup::Actor, f.key.id, f.key.stat == ActorStat::Level ? ActorStat::Exp : ActorStat::Level};
    check(asked.count(other) != 0, "a field follows the actor's other one");
    changed[f.key] = f.value;
  }
  for (const auto& [key, value] : changed) {
    const SaveField* field = after.find(key);
    const bool nothingToHold = value.type == ValueType::Integer && value.integer == 0 && before.find(key) == nullptr &&
                               (key.group == FieldGroup::Item || key.group == FieldGroup::Weapon || key.group == FieldGroup::Armor);
    if (nothingToHold) {
      check(field == nullptr, "an item not held, set to 0, stays out");
      continue;
    }
    check(field != nullptr && field->value == value, "a changed field reads back as set");
    check(field->editable, "a changed field can be changed again");
  }
  // Level and experience, for every actor with one of them asked.
  for (const auto& [key, value] : asked) {
    if (key.group != FieldGroup::Actor || (key.stat != ActorStat::Level && key.stat != ActorStat::Exp)) continue;
    const ActorRecord* actor = after.actor(key.id);
    const SaveField* level = after.find({FieldGroup::Actor, key.id, ActorStat::Level});
    const SaveField* exp = after.find({FieldGroup::Actor, key.id, ActorStat::Exp});
    check(actor != nullptr && level != nullptr && exp != nullptr, "the actor reads back");
    const ExpList list = expListOf(after, *actor);
    check(list == expListOf(before, *before.actor(key.id)), "the experience list is kept");
    const bool both = asked.count({FieldGroup::Actor, key.id, ActorStat::Level}) != 0 &&
                      asked.count({FieldGroup::Actor, key.id, ActorStat::Exp}) != 0;
    if (key.stat == ActorStat::Level && !both) {
      check(exp->value.integer == list[static_cast<std::size_t>(value.integer)],
            "a level set gives that level's experience");
    } else {
      // Alone or with a level: Game_Actor#exp= leaves the level there.
      check(levelFits(list, level->value.integer, exp->value.integer), "the level follows the experience set");
    }
  }
  // Every other field as before; new ones only where asked, or the nils an
  // Array grows by before a new switch or variable.
  for (const SaveField& old : before.fields) {
    if (changed.count(old.key) != 0) continue;
    const SaveField* now = after.find(old.key);
    check(now != nullptr && sameField(old, *now), "a field not changed reads back as before");
  }
  for (const SaveField& now : after.fields) {
    if (before.find(now.key) != nullptr || changed.count(now.key) != 0) continue;
    const bool grown = (now.key.group == FieldGroup::Switch || now.key.group == FieldGroup::Variable) &&
                       now.value.type == ValueType::Nil && now.editable;
    check(grown, "no field appears that was not asked for");
    const auto higher = changed.upper_bound(now.key);
    check(higher != changed.end() && higher->first.group == now.key.group, "a grown nil lies before a new one");
  }
  check(after.actors.size() == before.actors.size() && after.party == before.party, "actors and party are kept");
}

// The save and the count of its dumps.
std::int32_t dumpsOf(ByteSpan bytes, bool& damaged) {
  const MarshalWalk walk = walkMarshal(bytes, MarshalVisitor{});
  damaged = walk.damaged();
  return walk.dumps;
}

std::string tempFolder;

void removeTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(tempFolder, ignored);
}

std::string tempPath() {
  static const std::string path = [] {
    char folder[] = "/tmp/saveedit-change-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    tempFolder = folder;
    std::atexit(removeTempFolder);
    return tempFolder + "/Save1.rxdata";
  }();
  return path;
}

void writeWhole(const std::string& path, ByteSpan bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  Bytes data(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return data;
}

// The real writer: the file holds the planned bytes after, the backup the
// original. A save the open command refuses (it looks for the money
// first) is not written.
void checkWriter(ByteSpan original, const std::vector<ByteEdit>& edits, ByteSpan expected) {
  const std::string path = tempPath();
  writeWhole(path, original);
  const std::string backup = path + ".BAK" + intToText(dayOfMonth());
  unlink(backup.c_str());
  EditorView view;
  view.askOpenPath = [&path]() -> std::optional<Text> { return path; };
  Text money;
  view.moneyText = [&money] { return money; };
  view.setMoneyText = [&money](const Text& t) { money = t; };
  view.setSaveEnabled = [](bool) {};
  view.showMessage = [](const Text&, MessageIcon) {};
  SaveEditorState state;
  onOpenSave(state, view);
  if (!state.stored.saveFile) {
    check(readWhole(path) == Bytes(original.begin(), original.end()), "a refused open leaves the file as it was");
    return;
  }
  check(saveEdits(state, view, edits), "a planned set is written (no write fails here)");
  check(readWhole(path) == Bytes(expected.begin(), expected.end()), "the file holds the planned bytes");
  check(readWhole(backup) == Bytes(original.begin(), original.end()), "the backup holds the save as it was");
  closeSave(state, view);
}

// The listing walks twice and keeps nothing; it must give what the model
// holds, each key once.
void checkListing(ByteSpan save, const SaveModel& model) {
  std::size_t given = 0;
  bool same = true;
  std::set<FieldKey> seen;
  forEachSaveField(save, [&](const SaveField& field, const SaveModel&) {
    ++given;
    const SaveField* kept = model.find(field.key);
    same = same && seen.insert(field.key).second && kept != nullptr && kept->value == field.value &&
           kept->editable == field.editable && kept->at == field.at && kept->extent == field.extent;
  });
  check(same && given == model.fields.size(), "the listing gives the model's fields, each once");
}

// What the listing gives as editable a change takes, with the field's own
// value or the nearest in its range: never refused as unknown or
// read-only; a level or an experience only as out of range, where its
// @exp_list cannot take the value. Up to 64 fields, spread over the save.
void checkEditableTaken(const SaveModel& model) {
  std::vector<const SaveField*> editable;
  for (const SaveField& field : model.fields) {
    if (field.editable) editable.push_back(&field);
  }
  const std::size_t step = editable.size() / 64 + 1;
  for (std::size_t i = 0; i < editable.size(); i += step) {
    const SaveField& field = *editable[i];
    const FieldLimits limits = limitsOf(field.key, GameLimits{});
    FieldValue value = field.value;
    // The party as it is; a name as any name (its own may be one no new
    // name may be: too long, control characters).
    const bool kept = value.type == ValueType::Text || value.type == ValueType::List;
    if (value.type == ValueType::Text) value.text = "Lin";
    if (limits.boolean && value.type != ValueType::Boolean) value = {ValueType::Boolean, 0, false};
    if (!limits.boolean && !kept) {
      value = integer(std::clamp(value.type == ValueType::Integer ? value.integer : 0, limits.min, limits.max));
    }
    currentSet = {{field.key, value}};
    const PlanRefusal refusal = planChanges(model, currentSet, GameLimits{}).refusal;
    const bool levelOrExp = field.key.group == FieldGroup::Actor &&
                            (field.key.stat == ActorStat::Level || field.key.stat == ActorStat::Exp);
    check(refusal == PlanRefusal::None || (levelOrExp && refusal == PlanRefusal::OutOfRange),
          "a field listed editable is taken with its own value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t drawn = std::min<std::size_t>(data[0], size - 1);
  const ByteSpan save(data + 1 + drawn, size - 1 - drawn);
  const SaveModel model = readSaveModel(save);
  if (model.reading != SaveReading::Read) return 0;
  checkListing(save, model);
  checkEditableTaken(model);
  Draw d{data + 1, drawn};
  const std::uint32_t head = d.byte();
  const bool write = (head & 0x38) == 0;  // one set in eight also goes through the writer
  const std::vector<FieldChange> changes = drawChanges(d, model, head % 8 + 1);
  currentSet = changes;
  const ChangePlan plan = planChanges(model, changes, GameLimits{});

  std::set<FieldKey> keys;
  bool twice = false;
  for (const FieldChange& c : changes) twice |= !keys.insert(c.key).second;
  if (plan.refusal != PlanRefusal::None) {
    check(plan.edits.empty() && plan.follows.empty(), "a refused set plans nothing");
    check(!plan.why.empty(), "a refusal says why");
    return 0;
  }
  check(!twice, "a field named twice is refused");
  for (const FieldChange& c : changes) {
    const FieldLimits limits = limitsOf(c.key, GameLimits{});
    check(limits.boolean ? c.value.type == ValueType::Boolean
                         : c.value.type == ValueType::Integer && c.value.integer >= limits.min && c.value.integer <= limits.max,
          "a value planned is of the field's kind and in its range");
    const SaveField* field = model.find(c.key);
    check(field == nullptr || field->editable, "a field that cannot be changed is refused");
  }

  const Bytes result = applyEdits(save, plan.edits);
  checkRuns(save, plan.edits, result);

  bool damagedBefore = false, damagedAfter = false;
  const std::int32_t dumpsBefore = dumpsOf(save, damagedBefore);
  const std::int32_t dumpsAfter = dumpsOf(result, damagedAfter);
  check(!damagedAfter && dumpsAfter == dumpsBefore, "the result walks whole, with as many dumps");

  const SaveModel after = readSaveModel(result);
  check(after.reading == SaveReading::Read, "the result reads as a save");
  checkReadBack(model, after, changes, plan);

  if (write && !plan.edits.empty()) checkWriter(save, plan.edits, result);
  return 0;
}
