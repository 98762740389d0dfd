// The save model and change sets, with Ruby as the judge: every field as
// Ruby reads it, and change sets of 1, 10 and 500 changes giving exactly
// the bytes Ruby writes after making the same changes to the loaded
// objects as the game's scripts would (tests/fixtures/make_model_saves.rb).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "save/change_plan.h"
#include "faulty_methods.h"
#include "recording_view.h"
#include "save/save_model.h"
#include "session/save_edits.h"
#include "session/save_open.h"
#include "store/save_write.h"
#include "test_files.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace {

const char* const KINDS[] = {"small", "wide", "wider", "default"};

// One change as a fixture's line gives it: FIELD=VALUE, names in UTF-8.
std::optional<FieldChange> changeOfLine(const std::string& line) {
  const std::size_t eq = line.find('=');
  const std::optional<FieldKey> key = parseFieldName(line.substr(0, eq));
  EXPECT_TRUE(key) << line;
  if (!key) return std::nullopt;
  const std::string value = line.substr(eq + 1);
  if (value == "true" || value == "false") return FieldChange{*key, {ValueType::Boolean, 0, value == "true"}};
  if (key->group == FieldGroup::Actor && key->stat == ActorStat::Name) {
    return FieldChange{*key, {ValueType::Text, 0, false, value, {}}};  // the fixture's lines are UTF-8
  }
  if (key->group == FieldGroup::Party) {
    FieldValue ids{ValueType::List, 0, false, {}, {}};
    std::istringstream in(value);
    for (std::string id; std::getline(in, id, ',');) ids.list.push_back(std::stoi(id));
    return FieldChange{*key, ids};
  }
  return FieldChange{*key, {ValueType::Integer, std::stoll(value), false}};
}

std::vector<FieldChange> readChanges(const fs::path& path) {
  std::ifstream in(path);
  std::vector<FieldChange> changes;
  for (std::string line; std::getline(in, line);) {
    if (const std::optional<FieldChange> c = changeOfLine(line)) changes.push_back(*c);
  }
  return changes;
}

// A value in Ruby's list of fields: Other for what is no value a field takes.
FieldValue rubyValue(const nlohmann::json& v) {
  if (v.is_boolean()) return {ValueType::Boolean, 0, v.get<bool>()};
  if (v.is_number()) return {ValueType::Integer, v.get<std::int64_t>(), false};
  if (v.is_string()) return {ValueType::Text, 0, false, v.get<std::string>(), {}};
  if (v.is_array()) return {ValueType::List, 0, false, {}, v.get<std::vector<std::int32_t>>()};
  return {ValueType::Other, 0, false};
}

// Each field as the listing meets them, gathered by key: a key given once.
std::map<FieldKey, SaveField> streamedFields(ByteSpan save) {
  std::map<FieldKey, SaveField> fields;
  forEachSaveField(save, [&](const SaveField& field, const SaveModel&) {
    EXPECT_TRUE(fields.emplace(field.key, field).second) << fieldName(field.key) << " given twice";
  });
  return fields;
}

// The listing gives what the model holds, field for field.
void expectStreamedAsModel(ByteSpan save) {
  const SaveModel model = readSaveModel(save);
  const std::map<FieldKey, SaveField> streamed = streamedFields(save);
  ASSERT_EQ(streamed.size(), model.fields.size());
  for (const SaveField& field : model.fields) {
    SCOPED_TRACE(fieldName(field.key));
    const auto it = streamed.find(field.key);
    ASSERT_NE(it, streamed.end());
    EXPECT_EQ(it->second.value, field.value);
    EXPECT_EQ(it->second.editable, field.editable);
    EXPECT_EQ(it->second.why, field.why);
    EXPECT_EQ(it->second.at, field.at);
    EXPECT_EQ(it->second.extent, field.extent);
  }
}

TEST(SaveModel, EveryFieldAsRubyReadsIt) {
  // "repeats" gives a Hash key and an instance variable twice: Ruby keeps
  // the last value of each.
  for (const char* kind : {"small", "wide", "wider", "default", "repeats"}) {
    SCOPED_TRACE(kind);
    const Bytes save = readFile(saveFixture(std::string("model_") + kind + ".rxdata"));
    const SaveModel model = readSaveModel(save);
    ASSERT_EQ(model.reading, SaveReading::Read);
    std::ifstream in(saveFixture(std::string("model_") + kind + ".fields.json"));
    const nlohmann::json ruby = nlohmann::json::parse(in);
    EXPECT_EQ(model.fields.size(), ruby.size());
    for (const auto& f : ruby) {
      const std::string name = f["field"];
      SCOPED_TRACE(name);
      const std::optional<FieldKey> key = parseFieldName(name);
      ASSERT_TRUE(key);
      const SaveField* field = model.find(*key);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->editable, f["editable"].get<bool>());
      const FieldValue value = rubyValue(f["value"]);
      if (value.type == ValueType::Other) {
        EXPECT_TRUE(field->value.type == ValueType::Nil || field->value.type == ValueType::Other);
      } else {
        EXPECT_EQ(field->value, value);
      }
    }
    EXPECT_EQ(model.party, (std::vector<std::int32_t>{1, 3}));
    ASSERT_NE(model.actor(1), nullptr);
    EXPECT_EQ(model.actor(1)->name, std::string(reinterpret_cast<const char*>(u8"阿尔西斯")));  // UTF-8, as written
    EXPECT_EQ(expListOf(model, *model.actor(1)).size(), 101u);
    if (std::string(kind) == "repeats") {
      // The name is a link to the first actor's; the experience list is
      // given again, as a link to the first actor's: no levels from its
      // own first one, the first actor's levels instead (Ruby's last).
      ASSERT_NE(model.actor(3), nullptr);
      EXPECT_EQ(model.actor(3)->name, model.actor(1)->name);
      const ExpList first = expListOf(model, *model.actor(1));
      EXPECT_EQ(expListOf(model, *model.actor(3)), first);
      const ChangePlan plan = planChanges(model, {{{FieldGroup::Actor, 3, ActorStat::Level}, {ValueType::Integer, 5, false}}}, GameLimits{});
      EXPECT_EQ(plan.refusal, PlanRefusal::None) << plan.why;
      ASSERT_EQ(plan.follows.size(), 1u);
      EXPECT_EQ(plan.follows[0].value.integer, first[5]);
    }
    expectStreamedAsModel(save);
  }
}

// A save whose dumps all come twice: which the game keeps is not for the
// tool to guess, so every field is read-only, in the listing as in the model.
TEST(SaveModel, ListingOfDataHeldTwiceIsReadOnly) {
  Bytes save = readFile(saveFixture("model_small.rxdata"));
  const Bytes once = save;
  save.insert(save.end(), once.begin(), once.end());
  const std::map<FieldKey, SaveField> streamed = streamedFields(save);
  ASSERT_FALSE(streamed.empty());
  for (const auto& [key, field] : streamed) EXPECT_FALSE(field.editable) << fieldName(key);
  expectStreamedAsModel(save);
}

// Keys given twice apart in a Hash that the party's other groups are links
// to: the listing gives each key once, with Ruby's last value, and the
// other groups' same pairs read-only, as Ruby reads them and as the model
// holds them.
TEST(SaveModel, ListingOfKeysGivenTwiceApart) {
  const Bytes save = readFile(saveFixture("model_apart.rxdata"));
  const std::map<FieldKey, SaveField> streamed = streamedFields(save);
  std::ifstream in(saveFixture("model_apart.fields.json"));
  const nlohmann::json ruby = nlohmann::json::parse(in);
  EXPECT_EQ(streamed.size(), ruby.size());
  for (const auto& f : ruby) {
    const std::string name = f["field"];
    SCOPED_TRACE(name);
    const auto it = streamed.find(*parseFieldName(name));
    ASSERT_NE(it, streamed.end());
    EXPECT_EQ(it->second.editable, f["editable"].get<bool>());
    if (f["value"].is_number()) {
      EXPECT_EQ(it->second.value.integer, f["value"].get<std::int64_t>());
    }
  }
  expectStreamedAsModel(save);
}

TEST(SaveModel, ChangeSetsGiveWhatRubyWrites) {
  for (const char* kind : KINDS) {
    const Bytes save = readFile(saveFixture(std::string("model_") + kind + ".rxdata"));
    const SaveModel model = readSaveModel(save);
    for (const char* set : {"one", "ten", "many", "names", "equipment", "skills", "party_order", "party_join", "party_alone",
                            "party_all"}) {
      SCOPED_TRACE(std::string(kind) + ", " + set);
      const std::string base = std::string("model_") + kind + "." + set;
      const std::vector<FieldChange> changes = readChanges(saveFixture(base + ".changes"));
      const ChangePlan plan = planChanges(model, changes, GameLimits{});
      ASSERT_EQ(plan.refusal, PlanRefusal::None) << plan.why;
      const Bytes changed = applyEdits(save, plan.edits);
      EXPECT_TRUE(changed == readFile(saveFixture(base + ".rxdata")));
      // Read again, each field holds what was asked.
      const SaveModel again = readSaveModel(changed);
      for (const FieldChange& c : changes) {
        const SaveField* field = again.find(c.key);
        if (c.value == FieldValue{ValueType::Integer, 0, false} && field == nullptr) continue;  // not held, none to hold
        if (c.key.group == FieldGroup::Actor && c.key.stat == ActorStat::Skill && !c.value.flag) {
          EXPECT_EQ(field, nullptr) << fieldName(c.key);  // forgotten: no longer listed as learned
          continue;
        }
        ASSERT_NE(field, nullptr) << fieldName(c.key);
        if (c.key.stat != ActorStat::Exp || c.key.group != FieldGroup::Actor) {
          EXPECT_EQ(field->value, c.value) << fieldName(c.key);
        }
      }
    }
  }
}

// A party past the default scripts' four (and past the save's own) is
// written as Ruby writes it, and told that the game may put it back; one
// of three is not.
TEST(SaveModel, APartyPastFourIsToldTheGameMayPutItBack) {
  const Bytes save = readFile(saveFixture("model_band.rxdata"));
  const SaveModel model = readSaveModel(save);
  auto party = [](std::vector<std::int32_t> ids) { return FieldValue{ValueType::List, 0, false, {}, std::move(ids)}; };
  const ChangePlan six = planChanges(model, {{{FieldGroup::Party, 0}, party({1, 3, 2, 4, 5, 6})}}, GameLimits{});
  ASSERT_EQ(six.refusal, PlanRefusal::None) << six.why;
  EXPECT_TRUE(applyEdits(save, six.edits) == readFile(saveFixture("model_band.party_six.rxdata")));
  EXPECT_EQ(six.notes, std::vector<Text>{NOTE_PARTY_LIMIT});
  const ChangePlan three = planChanges(model, {{{FieldGroup::Party, 0}, party({1, 3, 2})}}, GameLimits{});
  ASSERT_EQ(three.refusal, PlanRefusal::None) << three.why;
  EXPECT_TRUE(three.notes.empty());
}

// A refused change refuses the whole set: nothing is planned.
TEST(SaveModel, RefusalsRefuseTheWholeSet) {
  const Bytes save = readFile(saveFixture("model_small.rxdata"));
  const SaveModel model = readSaveModel(save);
  const FieldValue ok{ValueType::Integer, 1, false};
  auto n = [](std::int64_t v) { return FieldValue{ValueType::Integer, v, false}; };
  const struct { const char* what; std::vector<FieldChange> changes; PlanRefusal refusal; } cases[] = {
      {"gold past its limit", {{{FieldGroup::Gold}, n(100000000)}}, PlanRefusal::OutOfRange},
      {"a negative count", {{{FieldGroup::Item, 5}, n(-1)}}, PlanRefusal::OutOfRange},
      {"an item id past 999", {{{FieldGroup::Item, 1000}, ok}}, PlanRefusal::UnknownField},
      {"a switch given a number", {{{FieldGroup::Switch, 2}, ok}}, PlanRefusal::OutOfRange},
      {"a Bignum variable", {{{FieldGroup::Variable, 32}, ok}}, PlanRefusal::ReadOnly},
      {"a text variable", {{{FieldGroup::Variable, 33}, ok}}, PlanRefusal::ReadOnly},
      {"an actor the save lacks", {{{FieldGroup::Actor, 9, ActorStat::Hp}, ok}}, PlanRefusal::UnknownField},
      {"level 0", {{{FieldGroup::Actor, 1, ActorStat::Level}, n(0)}}, PlanRefusal::OutOfRange},
      {"a field twice", {{{FieldGroup::Gold}, ok}, {{FieldGroup::Gold}, n(2)}}, PlanRefusal::Twice},
      {"level and exp apart",
       {{{FieldGroup::Actor, 1, ActorStat::Level}, n(5)}, {{FieldGroup::Actor, 1, ActorStat::Exp}, n(1)}},
       PlanRefusal::Disagree},
      {"a good change before a bad one", {{{FieldGroup::Gold}, ok}, {{FieldGroup::Item, 5}, n(10000)}},
       PlanRefusal::OutOfRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ChangePlan plan = planChanges(model, c.changes, GameLimits{});
    EXPECT_EQ(plan.refusal, c.refusal);
    EXPECT_FALSE(plan.why.empty());
    EXPECT_TRUE(plan.edits.empty());
  }
}

// An item the party holds is the game's even where its data names it not
// (an entry without a name); one it does not hold must be named.
TEST(SaveModel, HeldItemsMayBeChangedWhateverTheDataNames) {
  const Bytes save = readFile(saveFixture("model_small.rxdata"));  // holds item 1
  const SaveModel model = readSaveModel(save);
  GameLimits game;
  game.itemIds = {5};
  const FieldValue three{ValueType::Integer, 3, false};
  EXPECT_EQ(planChanges(model, {{{FieldGroup::Item, 1}, three}}, game).refusal, PlanRefusal::None);
  EXPECT_EQ(planChanges(model, {{{FieldGroup::Item, 2}, three}}, game).refusal, PlanRefusal::UnknownField);
}

// An experience whose level is nil cannot move the level: refused, saying why.
TEST(SaveModel, ExperienceOfANilLevelIsRefusedWithItsReason) {
  const Bytes save = readFile(saveFixture("model_small.rxdata"));
  SaveModel model = readSaveModel(save);
  for (SaveField& f : model.fields) {
    if (f.key == FieldKey{FieldGroup::Actor, 1, ActorStat::Level}) f.value = {ValueType::Nil, 0, false};
  }
  const ChangePlan plan = planChanges(model, {{{FieldGroup::Actor, 1, ActorStat::Exp}, {ValueType::Integer, 500, false}}}, GameLimits{});
  EXPECT_EQ(plan.refusal, PlanRefusal::ReadOnly);
  EXPECT_GT(plan.why.size(), fieldName({FieldGroup::Actor, 1, ActorStat::Level}).size() + 3);  // more than "actor:1.level："
}

// Switches and variables are numbered 1 to 5000: index 0 of their Array is
// none, and an id past 5000 would grow the Array by as many nils. Found by
// fuzz/change_set_fuzz.cpp: switch:-29 was planned with nothing written.
TEST(SaveModel, SwitchAndVariableIdsOutsideTheGamesAreRefused) {
  const Bytes save = readFile(saveFixture("model_small.rxdata"));
  const SaveModel model = readSaveModel(save);
  const FieldValue on{ValueType::Boolean, 0, true};
  const FieldValue one{ValueType::Integer, 1, false};
  const std::vector<FieldChange> cases[] = {
      {{{FieldGroup::Switch, 0}, on}},         {{{FieldGroup::Switch, -29}, on}},
      {{{FieldGroup::Switch, 5001}, on}},      {{{FieldGroup::Variable, 0}, one}},
      {{{FieldGroup::Variable, -1}, one}},     {{{FieldGroup::Variable, 0x7FFFFFFF}, one}},
  };
  for (const auto& changes : cases) {
    SCOPED_TRACE(fieldName(changes[0].key));
    const ChangePlan plan = planChanges(model, changes, GameLimits{});
    EXPECT_EQ(plan.refusal, PlanRefusal::UnknownField);
    EXPECT_TRUE(plan.edits.empty());
  }
  // The last id is still one.
  EXPECT_EQ(planChanges(model, {{{FieldGroup::Switch, 5000}, on}}, GameLimits{}).refusal, PlanRefusal::None);
}

// ---- Saves the default scripts never write, as Ruby reads them ---------------

nlohmann::json fixtureJson(const std::string& name) {
  std::ifstream in(saveFixture(name));
  return nlohmann::json::parse(in);
}

// make_model_saves.rb: model_odd (item ids 0, negative and of ten digits,
// @weapons the same Hash as @items, an actor at index 0, one whose level
// lies past its @exp_list, one sharing another's, one in @data twice,
// switch 0 set, variable 5001) and model_deep (a variable nested 10,000
// deep): every field Ruby reads is listed, what no change can name and
// what is a link read-only with the reason, as in Ruby's list.
TEST(SaveModel, OddSavesListEveryFieldAsRubyReadsIt) {
  for (const char* kind : {"odd", "deep"}) {
    SCOPED_TRACE(kind);
    const Bytes save = readFile(saveFixture(std::string("model_") + kind + ".rxdata"));
    const SaveModel model = readSaveModel(save);
    ASSERT_EQ(model.reading, SaveReading::Read);
    std::map<std::string, const SaveField*> byName;
    for (const SaveField& f : model.fields) byName[fieldName(f.key)] = &f;
    const nlohmann::json ruby = fixtureJson(std::string("model_") + kind + ".fields.json");
    EXPECT_EQ(model.fields.size(), ruby.size());
    for (const auto& f : ruby) {
      SCOPED_TRACE(f["field"].get<std::string>());
      const auto it = byName.find(f["field"]);
      ASSERT_NE(it, byName.end());
      const SaveField& field = *it->second;
      EXPECT_EQ(field.editable, f["editable"].get<bool>());
      if (!field.editable) {
        EXPECT_FALSE(field.why.empty());
      }
      const FieldValue value = rubyValue(f["value"]);
      if (value.type == ValueType::Other) {
        EXPECT_TRUE(field.value.type == ValueType::Nil || field.value.type == ValueType::Other);
      } else {
        EXPECT_EQ(field.value, value);
      }
    }
    expectStreamedAsModel(save);
  }
}

// Change sets on model_odd as Ruby's Game_Actor#level= and #exp= run them
// (model_odd.changes.json): taken where Ruby takes them, with the bytes
// Ruby writes; refused where exp= raises (a level past the list) or where
// the level asked would not stay.
TEST(SaveModel, OddChangeSetsAsRubyRunsThem) {
  const Bytes save = readFile(saveFixture("model_odd.rxdata"));
  const SaveModel model = readSaveModel(save);
  for (const auto& c : fixtureJson("model_odd.changes.json")) {
    const std::string name = c["name"];
    SCOPED_TRACE(name);
    std::vector<FieldChange> changes;
    for (const std::string line : c["changes"]) {
      const std::size_t eq = line.find('=');
      const std::optional<FieldKey> key = parseFieldName(line.substr(0, eq));
      ASSERT_TRUE(key) << line;
      changes.push_back({*key, {ValueType::Integer, std::stoll(line.substr(eq + 1)), false}});
    }
    const ChangePlan plan = planChanges(model, changes, GameLimits{});
    const std::string ruby = c["ruby"];
    if (ruby == "written") {
      ASSERT_EQ(plan.refusal, PlanRefusal::None) << plan.why;
      EXPECT_TRUE(applyEdits(save, plan.edits) == readFile(saveFixture("model_odd." + name + ".rxdata")));
    } else {
      EXPECT_EQ(plan.refusal, ruby == "refused" ? PlanRefusal::ReadOnly : PlanRefusal::Disagree) << plan.why;
      EXPECT_TRUE(plan.edits.empty());
    }
  }
  // A link is read-only, saying so: the weapons that are the items' Hash
  // (a new one too), the actor in @data twice; the items themselves are not.
  auto n = [](std::int64_t v) { return FieldValue{ValueType::Integer, v, false}; };
  const struct { FieldKey key; PlanRefusal refusal; } links[] = {
      {{FieldGroup::Weapon, 1}, PlanRefusal::ReadOnly},
      {{FieldGroup::Weapon, 2}, PlanRefusal::ReadOnly},
      {{FieldGroup::Actor, 4, ActorStat::Hp}, PlanRefusal::ReadOnly},
      {{FieldGroup::Actor, 0, ActorStat::Hp}, PlanRefusal::ReadOnly},
      {{FieldGroup::Item, 1}, PlanRefusal::None},
  };
  for (const auto& l : links) {
    SCOPED_TRACE(fieldName(l.key));
    const ChangePlan plan = planChanges(model, {{l.key, n(3)}}, GameLimits{});
    EXPECT_EQ(plan.refusal, l.refusal) << plan.why;
    if (l.refusal != PlanRefusal::None) {
      EXPECT_GT(plan.why.size(), fieldName(l.key).size() + 3);
    }
  }
}

// Whatever a listing gives as editable a change takes: its own value (or
// the nearest in its range) is never refused, in any save the fixtures
// hold.
TEST(SaveModel, WhatIsListedEditableIsTaken) {
  for (const char* kind : {"small", "wide", "wider", "default", "repeats", "odd", "deep"}) {
    SCOPED_TRACE(kind);
    const Bytes save = readFile(saveFixture(std::string("model_") + kind + ".rxdata"));
    const SaveModel model = readSaveModel(save);
    std::size_t editable = 0;
    forEachSaveField(save, [&](const SaveField& field, const SaveModel&) {
      if (!field.editable) return;
      ++editable;
      const FieldLimits limits = limitsOf(field.key, GameLimits{});
      FieldValue value = field.value;
      // The party as it is; a name as any name (one of control characters,
      // as model_odd's, no new name may be).
      const bool kept = value.type == ValueType::Text || value.type == ValueType::List;
      if (value.type == ValueType::Text) value.text = "Lin";
      if (limits.boolean && value.type != ValueType::Boolean) value = {ValueType::Boolean, 0, false};
      if (!limits.boolean && !kept) {
        value = {ValueType::Integer, std::clamp(value.type == ValueType::Integer ? value.integer : 0, limits.min, limits.max), false};
      }
      const ChangePlan plan = planChanges(model, {{field.key, value}}, GameLimits{});
      EXPECT_EQ(plan.refusal, PlanRefusal::None) << fieldName(field.key) << ": " << plan.why;
    });
    EXPECT_GT(editable, 100u);
  }
}

// A usage error anywhere in a set refuses it as one, before a read-only
// field does, whatever their order.
TEST(SaveModel, AUsageErrorRefusesASetWhereverItComes) {
  const SaveModel model = readSaveModel(readFile(saveFixture("model_small.rxdata")));
  const FieldChange readOnly{{FieldGroup::Variable, 32}, {ValueType::Integer, 1, false}};  // a Bignum
  const FieldChange outOfRange{{FieldGroup::Gold}, {ValueType::Integer, -1, false}};
  const FieldChange unknown{{FieldGroup::Actor, 9, ActorStat::Hp}, {ValueType::Integer, 1, false}};
  const struct { std::vector<FieldChange> changes; PlanRefusal refusal; } cases[] = {
      {{readOnly, outOfRange}, PlanRefusal::OutOfRange},
      {{outOfRange, readOnly}, PlanRefusal::OutOfRange},
      {{readOnly, unknown}, PlanRefusal::UnknownField},
      {{readOnly}, PlanRefusal::ReadOnly},
  };
  for (const auto& c : cases) {
    const ChangePlan plan = planChanges(model, c.changes, GameLimits{});
    EXPECT_EQ(plan.refusal, c.refusal) << plan.why;
    EXPECT_TRUE(plan.edits.empty());
  }
}

// Actors and parties the default scripts do not write
// (make_actor_edge_saves.rb): a change is written as Ruby writes it, or
// refused as one this save cannot take, with nothing planned. `later`:
// cases Ruby writes that the writer refuses for now.
void expectEdgeCases(bool later) {
  std::ifstream in(saveFixture("edge_cases.json"));
  for (const auto& c : nlohmann::json::parse(in)) {
    if (c["later"].get<bool>() != later) continue;
    const std::string name = c["name"];
    SCOPED_TRACE(name);
    const Bytes save = readFile(saveFixture(c["save"].get<std::string>()));
    const SaveModel model = readSaveModel(save);
    std::vector<FieldChange> changes;
    for (const std::string line : c["changes"]) {
      if (const std::optional<FieldChange> change = changeOfLine(line)) changes.push_back(*change);
    }
    const ChangePlan plan = planChanges(model, changes, GameLimits{});
    if (c["expect"] == "written") {
      EXPECT_EQ(plan.refusal, PlanRefusal::None) << plan.why;
      EXPECT_TRUE(applyEdits(save, plan.edits) == readFile(saveFixture("edge_" + name + ".written.rxdata")));
    } else {
      EXPECT_EQ(plan.refusal, PlanRefusal::ReadOnly) << plan.why;
      EXPECT_TRUE(plan.edits.empty());
      for (const FieldChange& change : changes) {
        if (change.key.group == FieldGroup::Party) continue;  // the party may change, only not so
        const SaveField* field = model.find(change.key);
        if (field != nullptr) {
          EXPECT_FALSE(field->editable) << fieldName(change.key);
        }
      }
    }
  }
}

TEST(SaveModel, EdgeActorsAndPartiesAsRubyWritesThem) { expectEdgeCases(false); }

// A joining actor whose name is another actor's String (a link in the
// Game_Actors dump): Ruby writes the name in full in the party's dump; the
// writer refuses a copy that holds a link outside it.
TEST(SaveModel, DISABLED_JoiningActorWithALinkOutsideIt) { expectEdgeCases(true); }

// A class name no Ruby constant can have ("game_Troop"): Ruby refuses to
// load the save, and so it is damaged.
TEST(SaveModel, ClassNameNoConstantCanHaveIsDamage) {
  ASSERT_FALSE(fixtureJson("model_badclass.json")["loads"].get<bool>());
  EXPECT_EQ(readSaveModel(readFile(saveFixture("model_badclass.rxdata"))).reading, SaveReading::Damaged);
}

// A change set is written as any save is: whole or not at all. Every OS
// call fails in turn, and (on Linux) the program is killed at each: the
// save is Ruby's old bytes or Ruby's new ones, never a mix.
struct WriteOfManyChanges : ::testing::Test {
  TempDir dir;
  const fs::path path = dir.path / "Save1.rxdata";
  const Bytes before = readFile(saveFixture("model_wider.rxdata"));
  const Bytes after = readFile(saveFixture("model_wider.ten.rxdata"));

  // Opens the save and writes the set; true when done.
  bool write() {
    RecordingView recorder;
    const EditorView view = recorder.view();
    SaveEditorState state;
    recorder.pathToChoose = pathText(path);
    onOpenSave(state, view);
    if (!state.stored.saveFile) return false;
    const SaveModel model = readSaveModel(state.stored.saveContent);
    const ChangePlan plan = planChanges(model, readChanges(saveFixture("model_wider.ten.changes")), GameLimits{});
    const bool done = plan.refusal == PlanRefusal::None && saveEdits(state, view, plan.edits);
    if (done) {
      // The kept bytes are the file's: the model reads afresh from them.
      EXPECT_TRUE(Bytes(state.stored.saveContent.begin(), state.stored.saveContent.end()) == after);
    }
    closeSave(state, view);
    return done;
  }
};

TEST_F(WriteOfManyChanges, AnyFailingCallLeavesTheOldOrTheNewSave) {
  int failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    for (const auto& entry : fs::directory_iterator(dir.path)) fs::remove(entry.path());
    writeFile(path, before);
    bool done = false, failed = false;
    {
      FaultInjection fault(FAULT_ANY, n);
      done = write();
      failed = FaultInjection::failed();
    }
    const Bytes now = readFile(path);
    EXPECT_TRUE(now == (done ? after : before));
    EXPECT_TRUE(tempFilesIn(dir.path).empty());
    if (!failed) break;
    ++failures;
  }
  EXPECT_GE(failures, 8);
}

#ifndef _WIN32
TEST_F(WriteOfManyChanges, KilledAtAnyStepLeavesTheOldOrTheNewSave) {
  int kills = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    for (const auto& entry : fs::directory_iterator(dir.path)) fs::remove(entry.path());
    writeFile(path, before);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultInjection fault(FAULT_ANY | FAULT_REMOVE, n, FaultAction::Kill);
      _exit(write() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const Bytes now = readFile(path);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(now == after);
      break;
    }
    ++kills;
    EXPECT_TRUE(now == before || now == after);
  }
  EXPECT_GE(kills, 8);
}
#endif

}  // namespace
