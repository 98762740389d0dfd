// The save model and change sets, with Ruby as the judge: every field as
// Ruby reads it, and change sets of 1, 10 and 500 changes giving exactly
// the bytes Ruby writes after making the same changes to the loaded
// objects as the game's scripts would (tests/fixtures/make_model_saves.rb).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "save/change_plan.h"
#include "faulty_methods.h"
#include "recording_view.h"
#include "save/save_model.h"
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

std::vector<FieldChange> readChanges(const fs::path& path) {
  std::ifstream in(path);
  std::vector<FieldChange> changes;
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    const std::optional<FieldKey> key = parseFieldName(line.substr(0, eq));
    EXPECT_TRUE(key) << line;
    if (!key) continue;
    const std::string value = line.substr(eq + 1);
    if (value == "true" || value == "false") {
      changes.push_back({*key, {ValueType::Boolean, 0, value == "true"}});
    } else {
      changes.push_back({*key, {ValueType::Integer, std::stoll(value), false}});
    }
  }
  return changes;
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
      if (f["value"].is_boolean()) {
        EXPECT_EQ(field->value, (FieldValue{ValueType::Boolean, 0, f["value"].get<bool>()}));
      } else if (f["value"].is_number()) {
        EXPECT_EQ(field->value, (FieldValue{ValueType::Integer, f["value"].get<std::int64_t>(), false}));
      } else {
        EXPECT_TRUE(field->value.type == ValueType::Nil || field->value.type == ValueType::Other);
      }
    }
    EXPECT_EQ(model.party, (std::vector<std::int32_t>{1, 3}));
    ASSERT_NE(model.actor(1), nullptr);
    EXPECT_EQ(model.actor(1)->name, std::string(reinterpret_cast<const char*>(u8"阿尔西斯")));  // UTF-8, as written
    EXPECT_EQ(model.actor(1)->expList.size(), 101u);
    if (std::string(kind) == "repeats") {
      // The name is a link to the first actor's; the experience list is
      // given again, as a link: no levels from the first.
      ASSERT_NE(model.actor(3), nullptr);
      EXPECT_EQ(model.actor(3)->name, model.actor(1)->name);
      EXPECT_TRUE(model.actor(3)->expList.empty());
      const ChangePlan plan = planChanges(model, {{{FieldGroup::Actor, 3, ActorStat::Level}, {ValueType::Integer, 5, false}}}, GameLimits{});
      EXPECT_EQ(plan.refusal, PlanRefusal::ReadOnly);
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

TEST(SaveModel, ChangeSetsGiveWhatRubyWrites) {
  for (const char* kind : KINDS) {
    const Bytes save = readFile(saveFixture(std::string("model_") + kind + ".rxdata"));
    const SaveModel model = readSaveModel(save);
    for (const char* set : {"one", "ten", "many"}) {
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
        ASSERT_NE(field, nullptr) << fieldName(c.key);
        if (c.key.stat != ActorStat::Exp) {
          EXPECT_EQ(field->value, c.value) << fieldName(c.key);
        }
      }
    }
  }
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
