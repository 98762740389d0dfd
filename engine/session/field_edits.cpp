#include "session/field_edits.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "save/field_list.h"
#include "save/save_check.h"
#include "text/codec.h"
#include "text/number_text.h"

namespace {

// The sources' narrow literals are GBK; row texts are UTF-8.
std::string utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }


const Text NOTHING_SELECTED = "请先在列表里选中要修改的项。";
const Text READ_ONLY = "选中的项里有不能修改的：";
const Text NOT_A_NUMBER = "请输入整数。";
const Text NOT_ON_OR_OFF = "请输入 开/关、1/0 或 on/off。";
const Text ONLY_SWITCHES = "只有开关和技能能这样切换。";
const Text BAD_NAME = "名字须是 1～32 个字，不能有控制字符。";
const Text PARTY_READ_ONLY = "队伍不能修改：";
const Text NOTES_JOINED = "；";
const Text OUT_OF_RANGE = "数值超出范围：";
const Text LEVEL_AND_EXP = "等级和经验一起改变（没有学会新的技能，HP 和 SP 不变）。";
const Text PAST_DEFAULT_LIMIT = "：游戏可能在下次变化时改回。";

FieldGroup groupOf(FieldTab tab) {
  constexpr FieldGroup GROUPS[FIELD_TAB_COUNT] = {FieldGroup::Item,   FieldGroup::Weapon,   FieldGroup::Armor,
                                                  FieldGroup::Actor,  FieldGroup::Switch,   FieldGroup::Variable,
                                                  FieldGroup::Party};
  return GROUPS[static_cast<int>(tab)];
}

const SaveField* findField(const FieldEdits& edits, const FieldKey& key) {
  const auto at = std::lower_bound(edits.fields.begin(), edits.fields.end(), key,
                                   [](const SaveField& f, const FieldKey& k) { return f.key < k; });
  return at != edits.fields.end() && at->key == key ? &*at : nullptr;
}

// As the game reads it: a switch that is nil is off, a variable that is nil 0.
FieldValue asTheGameReads(const FieldValue& value, FieldGroup group) {
  if (value.type != ValueType::Nil) return value;
  if (group == FieldGroup::Switch) return {ValueType::Boolean, 0, false};
  if (group == FieldGroup::Variable) return {ValueType::Integer, 0, false};
  return value;
}

StatKind kindOf(const FieldKey& key) {
  return key.group == FieldGroup::Actor ? statRow(key.stat).kind : StatKind::Number;
}

bool isSkill(const FieldKey& key) { return kindOf(key) == StatKind::Skill; }
bool isEquipment(const FieldKey& key) {
  return kindOf(key) == StatKind::Weapon || kindOf(key) == StatKind::Armor;
}
bool isName(const FieldKey& key) { return kindOf(key) == StatKind::Text; }

// As the row shows it: a skill learned or not, the name of what is worn
// (its id where the game's data names none), a name as it is.
std::string shownValue(const FieldKey& key, const FieldValue& stored, const GameData& game) {
  const FieldValue value = asTheGameReads(stored, key.group);
  if (value.type == ValueType::Boolean && isSkill(key)) return utf8(value.flag ? u8"已学会" : u8"未学会");
  if (value.type == ValueType::Integer && isEquipment(key)) {
    if (value.integer == 0) return utf8(u8"（无）");
    SaveField worn;
    worn.key = key;
    worn.value = value;
    return nameOfValue(worn, game).value_or(std::to_string(value.integer));
  }
  if (value.type == ValueType::Integer) return std::to_string(value.integer);
  if (value.type == ValueType::Boolean) return utf8(value.flag ? u8"开" : u8"关");
  if (value.type == ValueType::Text) return value.text;
  return utf8(u8"—");
}

bool isChange(const SaveField& field, const FieldValue& value) {
  return asTheGameReads(field.value, field.key.group) != asTheGameReads(value, field.key.group);
}

bool held(const FieldEdits& edits, const SaveField& field) {
  if (field.key.group == FieldGroup::Actor) {
    const bool member = std::find(edits.model.party.begin(), edits.model.party.end(), field.key.id) != edits.model.party.end();
    return member && (!isSkill(field.key) || field.value.flag);  // a member's skills: those learned
  }
  const FieldValue value = asTheGameReads(field.value, field.key.group);
  if (value.type == ValueType::Boolean) return value.flag;
  if (value.type == ValueType::Integer) return value.integer != 0;
  return value.type == ValueType::Other;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string rowName(const FieldEdits& edits, const FieldKey& key) {
  std::string name = nameOfField(key, edits.model, edits.game).value_or(utf8(u8"（未命名）"));
  if (key.group == FieldGroup::Actor) name += utf8(u8" · ") + utf8(statRow(key.stat).label);
  if (isSkill(key)) name += utf8(u8" · ") + nameOf(edits.game.skills, key.skill).value_or(utf8(u8"（未命名）"));
  return name;
}

// The player's text without the spaces around it (ASCII ones, tabs and the
// ideographic space, GBK A1 A1), read a character at a time.
Text trimmedTyped(const Text& text) {
  std::size_t first = Text::npos, last = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t width = static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
    const bool space = text[i] == ' ' || text[i] == '\t' || (width == 2 && text.compare(i, 2, "\xA1\xA1") == 0);
    if (!space) {
      if (first == Text::npos) first = i;
      last = i + width;
    }
    i += width;
  }
  return first == Text::npos ? Text() : text.substr(first, last - first);
}

// Typed numbers as a window's box takes them: a minus, full-width forms.
constexpr NumberForms TYPED{.sign = true, .fullWidth = true};

std::optional<FieldValue> parseShown(const Text& text, const FieldKey& key) {
  if (key.group == FieldGroup::Switch || isSkill(key)) {
    const std::optional<std::int64_t> n = parseWholeNumber(text, TYPED);
    const std::string word = lowerAscii(text);
    if (text == "开" || text == "已学会" || n == 1 || word == "on") return FieldValue{ValueType::Boolean, 0, true};
    if (text == "关" || text == "未学会" || n == 0 || word == "off") return FieldValue{ValueType::Boolean, 0, false};
    return std::nullopt;
  }
  const std::optional<std::int64_t> n = parseWholeNumber(text, TYPED);
  if (!n) return std::nullopt;
  return FieldValue{ValueType::Integer, *n, false};
}

std::vector<FieldChange> changesOf(const std::map<FieldKey, FieldValue>& asked) {
  std::vector<FieldChange> changes;
  for (const auto& [key, value] : asked) changes.push_back({key, value});
  return changes;
}

// Plans `asked` against the save; on success (only) the follows that
// change something become `edits.follows`.
ChangePlan planAndFollow(FieldEdits& edits, const std::map<FieldKey, FieldValue>& asked) {
  ChangePlan plan = planChanges(edits.model, changesOf(asked), edits.limits);
  if (plan.refusal != PlanRefusal::None) return plan;
  edits.follows.clear();
  for (const FieldChange& c : plan.follows) {
    const SaveField* field = findField(edits, c.key);
    if (field != nullptr && isChange(*field, c.value) && !asked.contains(c.key)) edits.follows[c.key] = c.value;
  }
  return plan;
}

Text numberText(std::int64_t n) { return std::to_string(n); }

const std::vector<std::int32_t>& idsOfGroup(const GameLimits& limits, FieldGroup group) {
  return group == FieldGroup::Item ? limits.itemIds : group == FieldGroup::Weapon ? limits.weaponIds : limits.armorIds;
}

bool addsById(FieldGroup group) {
  return group == FieldGroup::Item || group == FieldGroup::Weapon || group == FieldGroup::Armor;
}

// An item, weapon or armour the rows lack, as a field the save does not
// hold yet: editable where the game may have it and the save's Hash may
// grow, else saying why not.
SaveField fieldToAdd(const FieldEdits& edits, const FieldKey& key) {
  SaveField field = notHeldField(key, edits.model.holder(key.group));
  if (!mayAddId(key, edits.limits)) {
    field.editable = false;
    field.why = idsOfGroup(edits.limits, key.group).empty()
                    ? "编号不在 1～" + numberText(ANY_ITEM_ID_MAX) + " 之间，不能添加"
                    : Text("游戏的数据里没有这个编号（游戏读到它会出错），不能添加");
  }
  return field;
}

// The id a filter names, when it is one and only digits.
std::optional<std::int32_t> idInFilter(const std::string& filter) {
  if (filter.empty() || filter.size() > 9 || filter.front() == '0' ||
      filter.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(std::stol(filter));
}

void insertField(FieldEdits& edits, SaveField field) {
  const auto at = std::lower_bound(edits.fields.begin(), edits.fields.end(), field.key,
                                   [](const SaveField& f, const FieldKey& k) { return f.key < k; });
  edits.fields.insert(at, std::move(field));
}

// A level's experience and an experience's level: the field that goes
// with `key`; none for other fields.
std::optional<FieldKey> partnerOf(const FieldKey& key) {
  if (key.group != FieldGroup::Actor || (key.stat != ActorStat::Level && key.stat != ActorStat::Exp)) return std::nullopt;
  return FieldKey{FieldGroup::Actor, key.id, key.stat == ActorStat::Level ? ActorStat::Exp : ActorStat::Level};
}

// The changes of `edits.asked` the save takes together, each kept in turn
// where it plans with those kept before it: one the save no longer takes
// (a member gone from Game_Actors) costs no other.
void keepWhatPlans(FieldEdits& edits) {
  if (planAndFollow(edits, edits.asked).refusal == PlanRefusal::None) return;
  std::map<FieldKey, FieldValue> kept;
  for (const auto& change : edits.asked) {
    std::map<FieldKey, FieldValue> tried = kept;
    tried.insert(change);
    if (planChanges(edits.model, changesOf(tried), edits.limits).refusal == PlanRefusal::None) kept = std::move(tried);
  }
  edits.asked = std::move(kept);
  if (planAndFollow(edits, edits.asked).refusal != PlanRefusal::None) discardFieldEdits(edits);
}

// The rows' fields from the model just read; the changes asked kept where
// they still change something a field can take and the save takes them.
void listFields(FieldEdits& edits) {
  edits.fields = edits.model.fields;
  addNamedButNotHeld(edits.fields, edits.model, edits.game);
  // An id added by its number has no row of its own until it is saved.
  for (const auto& [key, value] : edits.asked) {
    if (findField(edits, key) == nullptr && addsById(key.group)) insertField(edits, fieldToAdd(edits, key));
  }
  std::erase_if(edits.asked, [&](const auto& asked) {
    const SaveField* field = findField(edits, asked.first);
    return field == nullptr || !field->editable || !isChange(*field, asked.second);
  });
  keepWhatPlans(edits);
}

// A value for a field, or why the player's text gives none.
struct Typed {
  std::optional<FieldValue> value;
  Text refusal;
};

// The player's text (engine text) for a field other than a name.
Typed typedValue(const FieldKey& key, const Text& text) {
  const std::optional<FieldValue> value = parseShown(trimmedTyped(text), key);
  if (value) return {value, {}};
  return {std::nullopt, key.group == FieldGroup::Switch || isSkill(key) ? NOT_ON_OR_OFF : NOT_A_NUMBER};
}

// A name as typed (UTF-8), spaces and all: the game shows it so.
Typed nameValue(const std::string& utf8Name) {
  if (!nameAccepted(utf8Name)) return {std::nullopt, BAD_NAME};
  return {FieldValue{ValueType::Text, 0, false, utf8Name, {}}, {}};
}


// The party's field, as the rows list it.
const SaveField* partyFieldOf(const FieldEdits& edits) { return findField(edits, {FieldGroup::Party, 0}); }

// The name of actor `id` as the rows show it: the one asked, else the save's.
std::string actorName(const FieldEdits& edits, std::int32_t id) {
  const auto asked = edits.asked.find({FieldGroup::Actor, id, ActorStat::Name});
  if (asked != edits.asked.end()) return asked->second.text;
  return nameOfField({FieldGroup::Actor, id, ActorStat::Name}, edits.model, edits.game).value_or(utf8(u8"（未命名）"));
}

// A member's row: its actor, its place; marked where the change asked put
// someone else there. Among the changes, every member's row of a party
// changed: one that only lost members from its end marks none.
std::vector<FieldRow> partyRows(const FieldEdits& edits, const std::string& wanted, bool changedOnly) {
  std::vector<FieldRow> rows;
  const SaveField* field = partyFieldOf(edits);
  if (field == nullptr) return rows;
  if (changedOnly && !edits.asked.contains({FieldGroup::Party, 0})) return rows;
  const std::vector<std::int32_t> party = partyShown(edits);
  const std::vector<std::int32_t>& saved = edits.model.party;
  for (std::size_t i = 0; i < party.size(); ++i) {
    const bool changed = i >= saved.size() || saved[i] != party[i];
    FieldRow row{{FieldGroup::Party, party[i]}, std::to_string(party[i]), actorName(edits, party[i]),
                 utf8(u8"第 ") + std::to_string(i + 1) + utf8(u8" 位"), changed, {}, field->editable, field->why};
    if (!wanted.empty() && lowerAscii(row.name).find(wanted) == std::string::npos &&
        row.number.find(wanted) == std::string::npos) {
      continue;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The party's field for any of its rows' keys.
FieldKey fieldKeyOf(const FieldKey& key) { return key.group == FieldGroup::Party ? FieldKey{FieldGroup::Party, 0} : key; }

// Of a change set's notes, those that tell about the fields of `keys`: the
// set's notes speak for every change asked, the earlier ones too.
std::vector<Text> notesAbout(const std::vector<Text>& notes, const std::vector<FieldKey>& keys) {
  std::vector<Text> about;
  for (const Text& note : notes) {
    const bool ours = std::any_of(keys.begin(), keys.end(), [&](const FieldKey& k) {
      if (k.group == FieldGroup::Party) return note == NOTE_PARTY_LIMIT;
      return isEquipment(k) && (note == NOTE_EQUIPMENT || note.starts_with(fieldName(k) + "："));
    });
    if (ours) about.push_back(note);
  }
  return about;
}

// Asks for `valueOf`'s value on every field of `keys`: nothing changes
// when any of them cannot take it (a read-only field, a value outside its
// range or one the save cannot take with the other changes). A value the
// field holds already is no change.
SetOutcome askValues(FieldEdits& edits, const std::vector<FieldKey>& keys,
                     const std::function<Typed(const FieldKey&)>& valueOf) {
  if (keys.empty()) return {false, NOTHING_SELECTED};
  std::map<FieldKey, FieldValue> asked = edits.asked;
  std::vector<SaveField> added;  // fields the rows lacked, by id
  Text advice;
  for (const FieldKey& key : keys) {
    const SaveField* field = findField(edits, key);
    if (field == nullptr && addsById(key.group)) field = &added.emplace_back(fieldToAdd(edits, key));
    if (field == nullptr) return {false, NOTHING_SELECTED};
    if (!field->editable) return {false, READ_ONLY + field->why};
    const Typed typed = valueOf(key);
    if (!typed.value) return {false, typed.refusal};
    const FieldValue& value = *typed.value;
    const FieldLimits limits = limitsOf(key, edits.limits);
    const bool number = value.type == ValueType::Integer;
    if (number && (value.integer < limits.min || value.integer > limits.max)) {
      return {false, OUT_OF_RANGE + rangeText(edits, {key})};
    }
    // An actor's level and experience go together: the one set last wins.
    if (key.group == FieldGroup::Actor && (key.stat == ActorStat::Level || key.stat == ActorStat::Exp)) {
      asked.erase({FieldGroup::Actor, key.id, key.stat == ActorStat::Level ? ActorStat::Exp : ActorStat::Level});
    }
    if (isChange(*field, value)) {
      asked[key] = value;
      if (number && limits.advisedMax && value.integer > *limits.advisedMax) {
        advice = "默认上限 " + numberText(*limits.advisedMax) + PAST_DEFAULT_LIMIT;
      }
    } else {
      asked.erase(key);
    }
  }
  const ChangePlan plan = planAndFollow(edits, asked);
  if (plan.refusal != PlanRefusal::None) return {false, inPlayersWords(plan.why, asked)};
  edits.asked = std::move(asked);
  for (SaveField& field : added) {
    if (edits.asked.contains(field.key)) insertField(edits, std::move(field));
  }
  const bool moved = std::any_of(keys.begin(), keys.end(), [&](const FieldKey& k) {
    return k.group == FieldGroup::Actor && (k.stat == ActorStat::Level || k.stat == ActorStat::Exp) &&
           edits.follows.contains({FieldGroup::Actor, k.id, k.stat == ActorStat::Level ? ActorStat::Exp : ActorStat::Level});
  });
  // Equipment and the party tell what the change leaves as it was.
  const bool told = std::any_of(keys.begin(), keys.end(),
                                [](const FieldKey& k) { return isEquipment(k) || k.group == FieldGroup::Party; });
  std::vector<Text> notes;
  for (const Text& note : notesAbout(plan.notes, keys)) notes.push_back(inPlayersWords(note, edits.asked));
  return {true, (moved ? LEVEL_AND_EXP + advice : advice) + (told ? notesLine(notes) : Text())};
}

// Where a member stands in `party`; none when it is not in it.
std::optional<std::size_t> placeIn(const std::vector<std::int32_t>& party, std::int32_t actor) {
  const auto at = std::find(party.begin(), party.end(), actor);
  return at == party.end() ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(at - party.begin()));
}

// The party after `step`; none when `actor` cannot take it.
std::optional<std::vector<std::int32_t>> partyAfter(const FieldEdits& edits, PartyStep step, std::int32_t actor) {
  std::vector<std::int32_t> party = partyShown(edits);
  const std::optional<std::size_t> at = placeIn(party, actor);
  switch (step) {
    case PartyStep::Join:
      if (at || edits.model.actor(actor) == nullptr || static_cast<std::int64_t>(party.size()) >= MAX_PARTY) {
        return std::nullopt;
      }
      party.push_back(actor);
      return party;
    case PartyStep::Leave:
      if (!at || party.size() <= 1) return std::nullopt;
      party.erase(party.begin() + static_cast<std::ptrdiff_t>(*at));
      return party;
    case PartyStep::Up:
      if (!at || *at == 0) return std::nullopt;
      std::swap(party[*at], party[*at - 1]);
      return party;
    case PartyStep::Down:
      if (!at || *at + 1 >= party.size()) return std::nullopt;
      std::swap(party[*at], party[*at + 1]);
      return party;
  }
  return std::nullopt;
}

}  // namespace

void loadFieldEdits(FieldEdits& edits, ByteSpan content, GameData game) {
  edits.game = std::move(game);
  edits.limits = limitsFrom(edits.game);
  edits.asked.clear();
  edits.follows.clear();
  edits.allFields = true;
  edits.model = checkSaveModel(content);
  listFields(edits);
}

bool readFieldEdits(FieldEdits& edits, ByteSpan content) {
  SaveModel read = checkSaveModel(content, edits.allFields ? nullptr : &MONEY_FIELDS);
  if (read.summary.reading != SaveReading::Read) return false;
  // A party asked for is the party the player made from the one shown: once
  // the game has changed the party, it is dropped (and named), not laid over
  // the game's.
  if (read.party != edits.model.party) edits.asked.erase(FieldKey{FieldGroup::Party, 0});
  edits.model = std::move(read);
  if (edits.allFields) listFields(edits);
  return true;
}

void keepMoneyOnly(FieldEdits& edits) {
  std::erase_if(edits.model.fields, [](const SaveField& field) {
    return !std::binary_search(MONEY_FIELDS.begin(), MONEY_FIELDS.end(), field.key);
  });
  edits.model.fields.shrink_to_fit();
  std::vector<SaveField>().swap(edits.fields);
  edits.game = GameData{};
  edits.limits = GameLimits{};
  discardFieldEdits(edits);
  edits.allFields = false;
}

std::vector<FieldRow> fieldRows(const FieldEdits& edits, FieldTab tab, const std::string& filter, bool heldOnly,
                                bool changedOnly) {
  const FieldGroup group = groupOf(tab);
  const std::string wanted = lowerAscii(trimmed(filter));
  if (group == FieldGroup::Party) return partyRows(edits, wanted, changedOnly);
  const auto first = std::lower_bound(edits.fields.begin(), edits.fields.end(), FieldKey{group, INT32_MIN},
                                      [](const SaveField& f, const FieldKey& k) { return f.key < k; });
  std::vector<FieldRow> rows;
  for (auto f = first; f != edits.fields.end() && f->key.group == group; ++f) {
    const auto asked = edits.asked.find(f->key);
    const auto follow = edits.follows.find(f->key);
    const bool changed = asked != edits.asked.end() || follow != edits.follows.end();
    if (changedOnly && !changed) continue;
    if (heldOnly && !changed && !held(edits, *f)) continue;
    FieldRow row{f->key, std::to_string(f->key.id), rowName(edits, f->key), {}, changed, {}, f->editable, f->why};
    if (asked == edits.asked.end() && follow != edits.follows.end()) {
      row.follows = utf8(f->key.stat == ActorStat::Exp ? u8"随等级改变" : u8"随经验改变");
    }
    if (!wanted.empty() && lowerAscii(row.name).find(wanted) == std::string::npos &&
        row.number.find(wanted) == std::string::npos) {
      continue;
    }
    const FieldValue& value = asked != edits.asked.end() ? asked->second : follow != edits.follows.end() ? follow->second : f->value;
    row.value = shownValue(f->key, value, edits.game);
    rows.push_back(std::move(row));
  }
  const std::optional<std::int32_t> id = idInFilter(wanted);
  if (id && addsById(group) && !changedOnly && findField(edits, {group, *id}) == nullptr) {
    const SaveField add = fieldToAdd(edits, {group, *id});
    FieldRow row{add.key, std::to_string(*id), utf8(u8"（添加这个编号）"), shownValue(add.key, add.value, edits.game), false, {},
                 add.editable, add.why};
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const FieldRow& r) { return r.key.id > *id; });
    rows.insert(at, std::move(row));
  }
  return rows;
}

std::optional<std::size_t> findRowStartingWith(const std::vector<FieldRow>& rows, const std::string& typed,
                                               std::size_t start) {
  const std::string wanted = lowerAscii(typed);
  if (wanted.empty() || rows.empty()) return std::nullopt;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const std::size_t i = (start + n) % rows.size();
    if (lowerAscii(rows[i].name).starts_with(wanted) || rows[i].number.starts_with(wanted)) return i;
  }
  return std::nullopt;
}

std::size_t changeCount(const FieldEdits& edits) { return edits.asked.size(); }

Text rangeText(const FieldEdits& edits, const std::vector<FieldKey>& keys) {
  if (keys.empty()) return {};
  if (textFields(keys)) return "1～32 个字";
  if (keys.front().group == FieldGroup::Party) return {};  // changed by the buttons
  FieldLimits common = limitsOf(keys.front(), edits.limits);
  if (common.boolean && isSkill(keys.front())) return "已学会/未学会（双击切换）";
  if (common.boolean) return "开/关、1/0 或 on/off";
  for (const FieldKey& key : keys) {
    const FieldLimits limits = limitsOf(key, edits.limits);
    common.min = std::max(common.min, limits.min);
    common.max = std::min(common.max, limits.max);
  }
  if (common.min > common.max) return "选中的各项没有共同的范围";
  Text text = numberText(common.min) + "～" + numberText(common.max);
  if (common.advisedMax) text += "（默认上限 " + numberText(*common.advisedMax) + "）";
  return text;
}

SetOutcome setFieldValues(FieldEdits& edits, const std::vector<FieldKey>& keys, const Text& text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return setTypedValues(edits, keys, text, ascii ? text : std::string());
}

SetOutcome setTypedValues(FieldEdits& edits, const std::vector<FieldKey>& keys, const Text& text,
                          const std::string& utf8Text) {
  return askValues(edits, keys, [&](const FieldKey& key) { return isName(key) ? nameValue(utf8Text) : typedValue(key, text); });
}

SetOutcome setChosenValue(FieldEdits& edits, const std::vector<FieldKey>& keys, std::int64_t value) {
  return askValues(edits, keys, [&](const FieldKey&) { return Typed{FieldValue{ValueType::Integer, value, false}, {}}; });
}

std::optional<std::int64_t> heldValue(const FieldEdits& edits, const std::vector<FieldKey>& keys) {
  std::optional<std::int64_t> held;
  for (const FieldKey& key : keys) {
    const auto asked = edits.asked.find(key);
    const auto follow = edits.follows.find(key);
    const SaveField* field = findField(edits, key);
    const FieldValue* value = asked != edits.asked.end() ? &asked->second
                              : follow != edits.follows.end() ? &follow->second
                              : field != nullptr ? &field->value : nullptr;
    if (value == nullptr || value->type != ValueType::Integer || (held && *held != value->integer)) return std::nullopt;
    held = value->integer;
  }
  return held;
}

std::vector<ValueChoice> valueChoices(const FieldEdits& edits, const std::vector<FieldKey>& keys) {
  if (keys.empty() || !isEquipment(keys.front())) return {};
  const ActorStat stat = keys.front().stat;
  for (const FieldKey& key : keys) {
    if (key.group != FieldGroup::Actor || key.stat != stat) return {};
  }
  const bool weapon = statRow(stat).kind == StatKind::Weapon;
  const int slot = static_cast<int>(stat) - static_cast<int>(ActorStat::Armor1Id);  // as an armour's @kind
  std::vector<ValueChoice> choices{{0, utf8(u8"（无）")}};
  for (const std::int64_t id : weapon ? edits.game.weaponIds : edits.game.armorIds) {
    if (!weapon) {
      const auto kind = edits.game.armorKinds.find(id);
      if (kind == edits.game.armorKinds.end() || kind->second != slot) continue;
    }
    const std::optional<std::string> name = nameOf(weapon ? edits.game.weapons : edits.game.armors, id);
    choices.push_back({id, std::to_string(id) + " " + name.value_or(utf8(u8"（未命名）"))});
  }
  if (choices.size() == 1) return {};
  return choices;
}

bool toggledFields(const std::vector<FieldKey>& keys) {
  if (keys.empty()) return false;
  const bool skills = isSkill(keys.front());
  return std::all_of(keys.begin(), keys.end(), [&](const FieldKey& k) {
    return skills ? isSkill(k) : k.group == FieldGroup::Switch;
  });
}

bool textFields(const std::vector<FieldKey>& keys) {
  return !keys.empty() && std::all_of(keys.begin(), keys.end(), [](const FieldKey& k) { return isName(k); });
}

SetOutcome toggleSwitches(FieldEdits& edits, const std::vector<FieldKey>& keys) {
  if (keys.empty()) return {false, NOTHING_SELECTED};
  if (!toggledFields(keys)) return {false, ONLY_SWITCHES};
  const SaveField* first = findField(edits, keys.front());
  if (first == nullptr) return {false, NOTHING_SELECTED};
  const auto asked = edits.asked.find(first->key);
  const FieldValue now = asTheGameReads(asked != edits.asked.end() ? asked->second : first->value, first->key.group);
  return setFieldValues(edits, keys, now.type == ValueType::Boolean && now.flag ? "关" : "开");
}

std::vector<std::int32_t> partyShown(const FieldEdits& edits) {
  const auto asked = edits.asked.find({FieldGroup::Party, 0});
  return asked != edits.asked.end() ? asked->second.list : edits.model.party;
}

std::vector<ValueChoice> actorsToJoin(const FieldEdits& edits) {
  std::vector<ValueChoice> choices;
  const std::vector<std::int32_t> party = partyShown(edits);
  for (const ActorRecord& actor : edits.model.actors) {
    if (actor.id < 1 || placeIn(party, actor.id)) continue;
    if (std::any_of(choices.begin(), choices.end(), [&](const ValueChoice& c) { return c.value == actor.id; })) continue;
    choices.push_back({actor.id, std::to_string(actor.id) + " " + actorName(edits, actor.id)});
  }
  return choices;
}

bool partyStepPossible(const FieldEdits& edits, PartyStep step, std::int32_t actor) {
  const SaveField* field = partyFieldOf(edits);
  return field != nullptr && field->editable && partyAfter(edits, step, actor).has_value();
}

SetOutcome changeParty(FieldEdits& edits, PartyStep step, std::int32_t actor) {
  const SaveField* field = partyFieldOf(edits);
  if (field == nullptr) return {false, NOTHING_SELECTED};
  if (!field->editable) return {false, PARTY_READ_ONLY + field->why};
  const std::optional<std::vector<std::int32_t>> party = partyAfter(edits, step, actor);
  if (!party) return {false, step == PartyStep::Join ? Text("请先选择要加入的角色。") : NOTHING_SELECTED};
  return askValues(edits, {{FieldGroup::Party, 0}},
                   [&](const FieldKey&) { return Typed{FieldValue{ValueType::List, 0, false, {}, *party}, {}}; });
}

std::size_t revertFieldEdits(FieldEdits& edits, const std::vector<FieldKey>& keys) {
  std::size_t reverted = 0;
  for (const FieldKey& key : keys) {
    if (edits.asked.erase(fieldKeyOf(key)) > 0) {
      ++reverted;
    } else if (const std::optional<FieldKey> partner = partnerOf(key); partner && edits.follows.contains(key)) {
      reverted += edits.asked.erase(*partner);
    }
  }
  // The follows of the changes left; fewer changes plan as they did.
  if (planAndFollow(edits, edits.asked).refusal != PlanRefusal::None) discardFieldEdits(edits);
  return reverted;
}

Text inPlayersWords(const Text& line, const std::map<FieldKey, FieldValue>& asked) {
  for (const auto& [key, value] : asked) {
    const Text named = fieldName(key) + "：";
    if (line.starts_with(named)) return changeName(key) + "：" + line.substr(named.size());
  }
  return line;
}

Text notesLine(const std::vector<Text>& notes) {
  Text text;
  for (const Text& note : notes) text += (text.empty() ? Text() : NOTES_JOINED) + note;
  return text.empty() ? text : text + "。";
}

Text changeName(const FieldKey& key) {
  const Text name = fieldName(key);  // "item:2", "actor:1.hp"
  const std::size_t colon = name.find(':');
  const Text place = colon == Text::npos ? Text() : " " + name.substr(colon + 1);
  switch (key.group) {
    case FieldGroup::Gold: return "魔币";
    case FieldGroup::Item: return "物品" + place;
    case FieldGroup::Weapon: return "武器" + place;
    case FieldGroup::Armor: return "防具" + place;
    case FieldGroup::Actor: {
      Text text = "角色 " + numberText(key.id) + " · " + Text(statRow(key.stat).words);
      return key.stat == ActorStat::Skill ? text + " " + numberText(key.skill) : text;
    }
    case FieldGroup::Switch: return "开关" + place;
    case FieldGroup::Variable: return "变量" + place;
    case FieldGroup::Party: return "队伍";
  }
  return name;
}

void discardFieldEdits(FieldEdits& edits) {
  edits.asked.clear();
  edits.follows.clear();
}

ChangePlan planFieldEdits(const FieldEdits& edits) {
  return planChanges(edits.model, changesOf(edits.asked), edits.limits);
}
