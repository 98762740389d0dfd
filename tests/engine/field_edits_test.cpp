// The rows of the window of more changes and the changes asked on them,
// without the window: a save Ruby wrote (tests/fixtures/make_model_saves.rb)
// with the game's data beside it (make_saves.rb's game/Data), and Ruby's
// bytes after the same changes as the judge of the one write.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "base/byte_edits.h"
#include "session/all_fields.h"
#include "session/field_edits.h"
#include "session/money_field.h"
#include "store/save_backup.h"
#include "session/save_open.h"
#include "store/save_write.h"
#include "recording_view.h"
#include "test_files.h"

namespace {

std::string u8s(std::u8string_view text) { return std::string(reinterpret_cast<const char*>(text.data()), text.size()); }

struct Shown {
  std::string number, name, value;
  bool changed;
  friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << s.number << " | " << s.name << " | " << s.value << (s.changed ? " *" : "");
}

std::vector<Shown> shown(const std::vector<FieldRow>& rows) {
  std::vector<Shown> out;
  for (const FieldRow& r : rows) out.push_back({r.number, r.name, r.value, r.changed});
  return out;
}

std::vector<std::string> numbers(const std::vector<FieldRow>& rows) {
  std::vector<std::string> out;
  for (const FieldRow& r : rows) out.push_back(r.number);
  return out;
}

GameData theGamesData() { return readGameData(pathText(saveFixture("game"))); }

struct FieldEditsTest : ::testing::Test {
  const Bytes save = readFile(saveFixture("model_small.rxdata"));
  FieldEdits edits;
  void SetUp() override { loadFieldEdits(edits, save, theGamesData()); }
  const FieldRow* row(FieldTab tab, const std::string& number, std::size_t index = 0) {
    static std::vector<FieldRow> rows;
    rows = fieldRows(edits, tab, "", false);
    for (const FieldRow& r : rows) {
      if (r.number == number && index-- == 0) return &r;
    }
    return nullptr;
  }
};

// Each tab: the save's fields with the game's names, and the items the
// game names that the party lacks, at 0; an actor's fields a row each.
TEST_F(FieldEditsTest, EachTabsRowsByTheGamesNames) {
  const std::string odd = u8s(u8"星砂\uFFFDx\uFFFD");  // a cut character and a stray byte
  EXPECT_EQ(shown(fieldRows(edits, FieldTab::Items, "", false)),
            (std::vector<Shown>{{"1", u8s(u8"回复药"), "999", false},
                                {"2", "Potion", "0", false},
                                {"4", odd, "0", false},
                                {"5", u8s(u8"回复药二"), "0", false},
                                {"7", u8s(u8"魔力水"), "0", false}}));
  EXPECT_EQ(shown(fieldRows(edits, FieldTab::Weapons, "", false)),
            (std::vector<Shown>{{"1", u8s(u8"铜剑"), "0", false},
                                {"2", "Bronze Sword", "0", false},
                                {"3", u8s(u8"（未命名）"), "1", false},  // held, its name empty
                                {"4", odd, "0", false},
                                {"5", u8s(u8"铜剑二"), "0", false},
                                {"7", u8s(u8"铜剑"), "0", false}}));
  EXPECT_EQ(fieldRows(edits, FieldTab::Armors, "", false).size(), 5u);

  const std::vector<FieldRow> actors = fieldRows(edits, FieldTab::Actors, "", false);
  // Three actors: ten stats, five pieces of equipment, the name, and a
  // skill learned (1) and the eight others the game's data names each.
  ASSERT_EQ(actors.size(), 75u);
  const std::vector<Shown> all = shown(actors);
  const std::vector<Shown> first(all.begin(), all.begin() + 10);
  EXPECT_EQ(first, (std::vector<Shown>{{"1", u8s(u8"阿尔西斯 · 等级"), "12", false},
                                       {"1", u8s(u8"阿尔西斯 · 经验"), "2546", false},
                                       {"1", u8s(u8"阿尔西斯 · HP"), "20000", false},
                                       {"1", u8s(u8"阿尔西斯 · SP"), "40", false},
                                       {"1", u8s(u8"阿尔西斯 · 最大HP加成"), "19440", false},
                                       {"1", u8s(u8"阿尔西斯 · 最大SP加成"), "0", false},
                                       {"1", u8s(u8"阿尔西斯 · 力量加成"), "19440", false},
                                       {"1", u8s(u8"阿尔西斯 · 灵巧加成"), "-3", false},
                                       {"1", u8s(u8"阿尔西斯 · 速度加成"), "0", false},
                                       {"1", u8s(u8"阿尔西斯 · 魔力加成"), "7", false}}));
  const std::vector<Shown> more(all.begin() + 10, all.begin() + 18);
  EXPECT_EQ(more, (std::vector<Shown>{{"1", u8s(u8"阿尔西斯 · 名字"), u8s(u8"阿尔西斯"), false},
                                      {"1", u8s(u8"阿尔西斯 · 武器"), u8s(u8"铜剑"), false},
                                      {"1", u8s(u8"阿尔西斯 · 盾"), u8s(u8"（无）"), false},
                                      {"1", u8s(u8"阿尔西斯 · 头部防具"), u8s(u8"（无）"), false},
                                      {"1", u8s(u8"阿尔西斯 · 身体防具"), u8s(u8"皮甲"), false},
                                      {"1", u8s(u8"阿尔西斯 · 装饰品"), u8s(u8"（无）"), false},
                                      {"1", u8s(u8"阿尔西斯 · 技能 · 治疗"), u8s(u8"已学会"), false},
                                      {"1", u8s(u8"阿尔西斯 · 技能 · Cross Cut"), u8s(u8"未学会"), false}}));
  EXPECT_EQ(all[24], (Shown{"1", u8s(u8"阿尔西斯 · 技能 · 复活"), u8s(u8"未学会"), false}));
  EXPECT_EQ(all[61], (Shown{"3", u8s(u8"Lin · 武器"), "3", false}));  // the game names weapon 3 nothing
  EXPECT_EQ(actors[50].name, u8s(u8"Lin · 等级"));  // the save's name, not the game's empty one

  const std::vector<FieldRow> switches = fieldRows(edits, FieldTab::Switches, "", false);
  ASSERT_EQ(switches.size(), 40u);
  EXPECT_EQ(std::vector<Shown>(shown({switches[0], switches[1], switches[2]})),
            (std::vector<Shown>{{"1", u8s(u8"开场结束"), u8s(u8"开"), false},
                                {"2", u8s(u8"（未命名）"), u8s(u8"关"), false},
                                {"3", u8s(u8"宝箱A"), u8s(u8"关"), false}}));  // nil: off, as the game reads it

  const std::vector<FieldRow> variables = fieldRows(edits, FieldTab::Variables, "", false);
  ASSERT_EQ(variables.size(), 34u);
  EXPECT_EQ(shown({variables[0], variables[1], variables[30], variables[31], variables[32], variables[33]}),
            (std::vector<Shown>{{"1", u8s(u8"金钱"), "-100", false},
                                {"2", u8s(u8"（未命名）"), "-99", false},
                                {"31", u8s(u8"（未命名）"), "99999999", false},
                                {"32", u8s(u8"（未命名）"), "1099511627776", false},
                                {"33", u8s(u8"（未命名）"), u8s(u8"—"), false},
                                {"34", u8s(u8"（未命名）"), "-7", false}}));
  // Read-only rows say why.
  EXPECT_FALSE(variables[31].editable);
  EXPECT_FALSE(variables[31].why.empty());
  EXPECT_FALSE(variables[32].editable);
  EXPECT_EQ(variables[32].why, "数值是文字，不能修改");
  EXPECT_TRUE(variables[33].editable);
}

TEST_F(FieldEditsTest, FilterByNameOrNumberAndWhatThePartyHas) {
  const struct {
    FieldTab tab;
    std::string filter;
    bool heldOnly;
    std::vector<std::string> numbers;
  } cases[] = {
      {FieldTab::Items, u8s(u8"药"), false, {"1", "5"}},
      {FieldTab::Items, "POTION", false, {"2"}},  // ASCII letters in either case
      {FieldTab::Items, " 7 ", false, {"7"}},     // by number, the spaces around it dropped
      {FieldTab::Items, "x", false, {"4"}},
      {FieldTab::Items, "", true, {"1"}},
      {FieldTab::Items, u8s(u8"药"), true, {"1"}},
      {FieldTab::Items, u8s(u8"没有这个"), false, {}},
      {FieldTab::Weapons, "", true, {"3"}},
      {FieldTab::Armors, "", true, {}},
      {FieldTab::Switches, "", true, {"1", "4", "7", "10", "13", "16", "19", "22", "25", "28", "31", "34", "37", "40"}},
      {FieldTab::Variables, u8s(u8"金"), false, {"1"}},
      {FieldTab::Variables, "3", true, {"3", "13", "23", "30", "31", "32", "33", "34"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter + (c.heldOnly ? " held only" : ""));
    EXPECT_EQ(numbers(fieldRows(edits, c.tab, c.filter, c.heldOnly)), c.numbers);
  }
  // The party's members: actors 1 and 3, the skills they have learned.
  const std::vector<FieldRow> members = fieldRows(edits, FieldTab::Actors, "", true);
  ASSERT_EQ(members.size(), 34u);
  EXPECT_EQ(members.front().number, "1");
  EXPECT_EQ(members.back().number, "3");
  // A change keeps its row among what the party has, also at 0.
  ASSERT_TRUE(setFieldValues(edits, {{FieldGroup::Item, 1}}, "0").done);
  ASSERT_TRUE(setFieldValues(edits, {{FieldGroup::Item, 2}}, "3").done);
  EXPECT_EQ(numbers(fieldRows(edits, FieldTab::Items, "", true)), (std::vector<std::string>{"1", "2"}));
}

// A value set on the selected rows: checked whole, nothing asked when any
// of them cannot take it; the rows show it, marked, and count it.
TEST_F(FieldEditsTest, SettingAValue) {
  const FieldKey item1{FieldGroup::Item, 1}, item2{FieldGroup::Item, 2};
  const FieldKey level1{FieldGroup::Actor, 1, ActorStat::Level}, hp1{FieldGroup::Actor, 1, ActorStat::Hp};
  const FieldKey level2{FieldGroup::Actor, 2, ActorStat::Level};
  const struct {
    const char* what;
    std::vector<FieldKey> keys;
    Text text;
    bool done;
    Text message;
    std::size_t count;
  } cases[] = {
      {"an item the party lacks", {item2}, "5", true, "", 1},
      {"full-width digits", {item2}, "\xA3\xB1\xA3\xB2", true, "", 1},
      {"with spaces", {item2}, " 12 ", true, "", 1},
      {"past the default limit", {item2}, "100", true, "默认上限 99：游戏可能在下次变化时改回。", 1},
      {"past the limit", {item2}, "10000", false, "数值超出范围：0～9999（默认上限 99）", 0},
      {"below it", {item2}, "-1", false, "数值超出范围：0～9999（默认上限 99）", 0},
      {"no number", {item2}, "abc", false, "请输入整数。", 0},
      {"nothing typed", {item2}, "", false, "请输入整数。", 0},
      {"nothing selected", {}, "5", false, "请先在列表里选中要修改的项。", 0},
      {"the value it holds", {item1}, "999", true, "", 0},
      {"two, one of them no change", {item1, item2}, "0", true, "", 1},
      {"a read-only one among them", {{FieldGroup::Variable, 34}, {FieldGroup::Variable, 33}}, "1", false,
       "选中的项里有不能修改的：数值是文字，不能修改", 0},
      {"a switch on", {{FieldGroup::Switch, 3}}, "开", true, "", 1},
      {"a switch on by 1", {{FieldGroup::Switch, 3}}, "1", true, "", 1},
      {"a nil switch off: no change", {{FieldGroup::Switch, 3}}, "关", true, "", 0},
      {"a switch on by on", {{FieldGroup::Switch, 3}}, " ON ", true, "", 1},
      {"a switch on by On", {{FieldGroup::Switch, 3}}, "On", true, "", 1},
      {"a nil switch off by off: no change", {{FieldGroup::Switch, 3}}, "off", true, "", 0},
      {"a switch given a number", {{FieldGroup::Switch, 3}}, "5", false, "请输入 开/关、1/0 或 on/off。", 0},
      {"a switch given another word", {{FieldGroup::Switch, 3}}, "onn", false, "请输入 开/关、1/0 或 on/off。", 0},
      // A level and the experience that follows it are one change.
      {"a level, the experience with it", {level1}, "30", true,
       "等级和经验一起改变（没有学会新的技能，HP 和 SP 不变）。", 1},
      {"past the actor's final level", {level2}, "61", false, "数值超出范围：1～60", 0},
      {"a name", {{FieldGroup::Actor, 3, ActorStat::Name}}, "Lin Two", true, "", 1},
      {"an empty name", {{FieldGroup::Actor, 3, ActorStat::Name}}, "", false, "名字须是 1～32 个字，不能有控制字符。", 0},
      {"a control character", {{FieldGroup::Actor, 3, ActorStat::Name}}, "Lin\a", false,
       "名字须是 1～32 个字，不能有控制字符。", 0},
      {"a weapon the game's data lacks", {{FieldGroup::Actor, 1, ActorStat::WeaponId}}, "6", false,
       "角色 1 · 武器：游戏里没有这个编号", 0},
      {"a level and HP at once", {level1, hp1}, "50", true, "等级和经验一起改变（没有学会新的技能，HP 和 SP 不变）。", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    discardFieldEdits(edits);
    const SetOutcome outcome = setFieldValues(edits, c.keys, c.text);
    EXPECT_EQ(outcome.done, c.done);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(changeCount(edits), c.count);
  }

  discardFieldEdits(edits);
  ASSERT_TRUE(setFieldValues(edits, {item2}, "5").done);
  EXPECT_EQ(shown({*row(FieldTab::Items, "2")}), (std::vector<Shown>{{"2", "Potion", "5", true}}));
  // A refused value leaves the changes asked before.
  EXPECT_FALSE(setFieldValues(edits, {item2}, "10000").done);
  EXPECT_EQ(row(FieldTab::Items, "2")->value, "5");
  // The level's experience is marked too; the experience set after it wins.
  ASSERT_TRUE(setFieldValues(edits, {level1}, "30").done);
  const FieldRow* exp = row(FieldTab::Actors, "1", 1);
  ASSERT_NE(exp, nullptr);
  EXPECT_TRUE(exp->changed);
  EXPECT_EQ(exp->value, "15312");  // @exp_list[30]
  ASSERT_TRUE(setFieldValues(edits, {{FieldGroup::Actor, 1, ActorStat::Exp}}, "0").done);
  EXPECT_EQ(row(FieldTab::Actors, "1")->value, "1");
  EXPECT_EQ(changeCount(edits), 2u);
  discardFieldEdits(edits);
  EXPECT_EQ(changeCount(edits), 0u);
  EXPECT_EQ(row(FieldTab::Items, "2")->value, "0");
  EXPECT_FALSE(row(FieldTab::Items, "2")->changed);
}

TEST_F(FieldEditsTest, RangeOfTheSelectedFields) {
  const struct {
    std::vector<FieldKey> keys;
    Text range;
  } cases[] = {
      {{}, ""},
      {{{FieldGroup::Item, 2}}, "0～9999（默认上限 99）"},
      {{{FieldGroup::Switch, 1}, {FieldGroup::Switch, 2}}, "开/关、1/0 或 on/off"},
      {{{FieldGroup::Variable, 1}}, "-99999999～99999999"},
      {{{FieldGroup::Actor, 1, ActorStat::Level}}, "1～99"},  // the game's final levels
      {{{FieldGroup::Actor, 2, ActorStat::Level}}, "1～60"},
      {{{FieldGroup::Actor, 2, ActorStat::Level}, {FieldGroup::Actor, 1, ActorStat::Hp}}, "1～60"},
      {{{FieldGroup::Actor, 1, ActorStat::DexPlus}}, "-999999～999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(rangeText(edits, c.keys), c.range);
}

// The changes asked, reviewed and taken back one at a time: only the rows
// with a change; a level's experience shown as following it, and taking
// the level back with it.
TEST_F(FieldEditsTest, ReviewAndUndoOneChangeAtATime) {
  const FieldKey item2{FieldGroup::Item, 2}, switch3{FieldGroup::Switch, 3};
  const FieldKey level1{FieldGroup::Actor, 1, ActorStat::Level}, exp1{FieldGroup::Actor, 1, ActorStat::Exp};
  ASSERT_TRUE(setFieldValues(edits, {item2}, "5").done);
  ASSERT_TRUE(setFieldValues(edits, {switch3}, "on").done);
  ASSERT_TRUE(setFieldValues(edits, {level1}, "30").done);
  EXPECT_EQ(changeCount(edits), 3u);
  EXPECT_EQ(numbers(fieldRows(edits, FieldTab::Items, "", false, true)), (std::vector<std::string>{"2"}));
  EXPECT_EQ(numbers(fieldRows(edits, FieldTab::Switches, "", true, true)), (std::vector<std::string>{"3"}));
  EXPECT_EQ(numbers(fieldRows(edits, FieldTab::Variables, "", false, true)), (std::vector<std::string>{}));
  const std::vector<FieldRow> actors = fieldRows(edits, FieldTab::Actors, "", false, true);
  ASSERT_EQ(actors.size(), 2u);
  EXPECT_EQ(actors[0].follows, "");
  EXPECT_EQ(actors[1].key, exp1);
  EXPECT_EQ(actors[1].follows, u8s(u8"随等级改变"));
  EXPECT_EQ(actors[1].value, "15312");

  const struct {
    const char* what;
    std::vector<FieldKey> keys;
    std::size_t reverted, left;
  } steps[] = {
      {"a row without a change", {{FieldGroup::Item, 1}}, 0, 3},
      {"the experience: its level with it", {exp1}, 1, 2},
      {"an item and a switch at once", {item2, switch3}, 2, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(revertFieldEdits(edits, step.keys), step.reverted);
    EXPECT_EQ(changeCount(edits), step.left);
  }
  EXPECT_TRUE(edits.follows.empty());
  EXPECT_FALSE(row(FieldTab::Actors, "1")->changed);
  EXPECT_FALSE(row(FieldTab::Actors, "1", 1)->changed);
  EXPECT_EQ(row(FieldTab::Items, "2")->value, "0");
}

// A value the save holds as a Bignum: read-only, said without the format's words.
TEST_F(FieldEditsTest, ABignumIsReadOnlyInThePlayersWords) {
  const std::vector<FieldRow> rows = fieldRows(edits, FieldTab::Variables, "32", false);
  ASSERT_FALSE(rows.empty());
  EXPECT_FALSE(rows[0].editable);
  EXPECT_EQ(rows[0].why, "这个数值太大，游戏用另一种方式保存，不能在这里修改");
}

// A double click or Space on switches: each turned to the opposite of the
// first one's value, as it is shown with the changes asked.
TEST_F(FieldEditsTest, SwitchesToggled) {
  const FieldKey on{FieldGroup::Switch, 1}, off{FieldGroup::Switch, 3};  // the save's: 1 on, 3 nil
  EXPECT_TRUE(toggleSwitches(edits, {off}).done);
  EXPECT_EQ(row(FieldTab::Switches, "3")->value, u8s(u8"开"));
  EXPECT_TRUE(toggleSwitches(edits, {off, on}).done);  // both off, as the first one turns
  EXPECT_EQ(row(FieldTab::Switches, "3")->value, u8s(u8"关"));
  EXPECT_EQ(row(FieldTab::Switches, "1")->value, u8s(u8"关"));
  EXPECT_EQ(changeCount(edits), 1u);  // switch 3 is off as the save has it
  const SetOutcome notSwitches = toggleSwitches(edits, {off, {FieldGroup::Item, 1}});
  EXPECT_FALSE(notSwitches.done);
  EXPECT_EQ(notSwitches.message, "只有开关和技能能这样切换。");
  EXPECT_FALSE(toggleSwitches(edits, {}).done);
  // A skill forgotten and one learned the same way; never with a switch.
  const FieldKey learned{FieldGroup::Actor, 1, ActorStat::Skill, 1}, unlearned{FieldGroup::Actor, 1, ActorStat::Skill, 4};
  EXPECT_TRUE(toggleSwitches(edits, {learned}).done);
  EXPECT_TRUE(toggleSwitches(edits, {unlearned}).done);
  EXPECT_EQ(edits.asked.at(learned), (FieldValue{ValueType::Boolean, 0, false}));
  EXPECT_EQ(edits.asked.at(unlearned), (FieldValue{ValueType::Boolean, 0, true}));
  EXPECT_FALSE(toggleSwitches(edits, {learned, on}).done);
}

// The list's type-ahead: the next row from the one given whose name or
// number begins with what was typed, round to the top; none when none does.
TEST_F(FieldEditsTest, TypeAheadFindsTheNextRow) {
  const std::vector<FieldRow> items = fieldRows(edits, FieldTab::Items, "", false);  // 1 回复药, 2 Potion, 4, 5 回复药二, 7 魔力水
  const struct {
    std::string typed;
    std::size_t start;
    std::optional<std::size_t> found;
  } cases[] = {
      {"7", 2, 4},  {"7", 0, 4},  {"p", 0, 1},  {"PO", 3, 1}, {u8s(u8"回复"), 1, 3}, {u8s(u8"回复"), 4, 0},
      {"6", 0, {}}, {"x", 0, {}}, {"", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + " from " + std::to_string(c.start));
    EXPECT_EQ(findRowStartingWith(items, c.typed, c.start), c.found);
  }
}

// An item, weapon or armour the rows lack, by its number in the filter:
// one the game's data holds without a name, or any 1 to 999 without the
// data, takes a value and is then listed; one past the data cannot.
TEST_F(FieldEditsTest, AnyIdAddedByNumber) {
  const struct {
    bool withData;
    FieldTab tab;
    std::string filter;
    bool editable;
  } cases[] = {
      {true, FieldTab::Items, "3", true},     // in the data, its name empty
      {true, FieldTab::Items, "6", false},    // nil in the data: the game would fail on it
      {true, FieldTab::Armors, "8", false},   // past the data
      {false, FieldTab::Items, "999", true},  // no data: any to 999
      {false, FieldTab::Weapons, "1000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter + (c.withData ? " with data" : " without"));
    loadFieldEdits(edits, save, c.withData ? theGamesData() : GameData{});
    const std::vector<FieldRow> rows = fieldRows(edits, c.tab, c.filter, false);
    const auto added = std::find_if(rows.begin(), rows.end(), [&](const FieldRow& r) { return r.number == c.filter; });
    ASSERT_NE(added, rows.end());
    EXPECT_EQ(added->name, u8s(u8"（添加这个编号）"));
    EXPECT_EQ(added->editable, c.editable);
    EXPECT_EQ(added->why.empty(), c.editable);
    EXPECT_EQ(setFieldValues(edits, {added->key}, "2").done, c.editable);
    EXPECT_EQ(changeCount(edits), c.editable ? 1u : 0u);
    if (!c.editable) continue;
    const std::vector<FieldRow> listed = fieldRows(edits, c.tab, "", false, true);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].number, c.filter);
    EXPECT_EQ(listed[0].value, "2");
    EXPECT_TRUE(planFieldEdits(edits).refusal == PlanRefusal::None);
    // Read again, as after the other window's save or another program's
    // write: the change and its row stay.
    ASSERT_TRUE(readFieldEdits(edits, save));
    EXPECT_EQ(changeCount(edits), 1u);
    EXPECT_EQ(fieldRows(edits, c.tab, "", false, true).size(), 1u);
  }
  // A number a row has gives no row to add; nor does one among the changes only.
  loadFieldEdits(edits, save, theGamesData());
  EXPECT_EQ(numbers(fieldRows(edits, FieldTab::Items, "7", false)), (std::vector<std::string>{"7"}));
  EXPECT_TRUE(fieldRows(edits, FieldTab::Items, "3", false, true).empty());
  EXPECT_TRUE(fieldRows(edits, FieldTab::Switches, "99", false).empty());
}

// Names, equipment, skills and the party asked as the window asks them (a
// name typed, equipment typed or chosen, skills turned, the party a step at
// a time): the one change set is Ruby's bytes for the same changes, and
// what it tells besides is said when they are asked.
TEST_F(FieldEditsTest, NamesEquipmentSkillsAndThePartyGiveWhatRubyWrites) {
  const auto actor = [](std::int32_t id, ActorStat stat, std::int32_t skill = 0) {
    return FieldKey{FieldGroup::Actor, id, stat, skill};
  };
  const auto done = [](const SetOutcome& o) { EXPECT_TRUE(o.done) << o.message; };
  const struct {
    const char* fixture;
    std::function<void(FieldEdits&)> ask;
    std::size_t count;
  } cases[] = {
      {"names",
       [&](FieldEdits& e) {
         done(setTypedValues(e, {actor(1, ActorStat::Name)}, "?", u8s(u8"阿尔西斯·冯·星砂")));
         done(setFieldValues(e, {actor(2, ActorStat::Name)}, "B"));
       },
       2},
      {"equipment",
       [&](FieldEdits& e) {
         done(setChosenValue(e, {actor(1, ActorStat::WeaponId)}, 5));
         done(setChosenValue(e, {actor(3, ActorStat::Armor3Id)}, 0));
         done(setTypedValues(e, {actor(2, ActorStat::Armor1Id)}, "2", "2"));  // a helmet on the shield's slot: typed
       },
       3},
      {"skills",
       [&](FieldEdits& e) {
         done(toggleSwitches(e, {actor(1, ActorStat::Skill, 7), actor(1, ActorStat::Skill, 4)}));
         done(toggleSwitches(e, {actor(2, ActorStat::Skill, 1)}));
         done(setFieldValues(e, {actor(3, ActorStat::Skill, 1)}, "已学会"));  // held already: no change
       },
       3},
      {"party_order", [&](FieldEdits& e) { done(changeParty(e, PartyStep::Up, 3)); }, 1},
      {"party_join",
       [&](FieldEdits& e) {
         done(changeParty(e, PartyStep::Join, 2));  // 1, 3, 2
         done(changeParty(e, PartyStep::Leave, 1));  // 3, 2
         done(changeParty(e, PartyStep::Down, 3));  // 2, 3
       },
       1},
      {"party_alone", [&](FieldEdits& e) { done(changeParty(e, PartyStep::Leave, 1)); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    loadFieldEdits(edits, save, theGamesData());
    c.ask(edits);
    EXPECT_EQ(changeCount(edits), c.count);
    const ChangePlan plan = planFieldEdits(edits);
    ASSERT_EQ(plan.refusal, PlanRefusal::None) << plan.why;
    EXPECT_TRUE(applyEdits(save, plan.edits) == readFile(saveFixture(std::string("model_small.") + c.fixture + ".rxdata")));
  }
  // Past the default four the change says the game may undo it.
  loadFieldEdits(edits, save, theGamesData());
  done(changeParty(edits, PartyStep::Join, 2));
  EXPECT_EQ(shown(fieldRows(edits, FieldTab::Party, "", false)),
            (std::vector<Shown>{{"1", u8s(u8"阿尔西斯"), u8s(u8"第 1 位"), false},
                                {"3", "Lin", u8s(u8"第 2 位"), false},
                                {"2", u8s(u8"巴兹"), u8s(u8"第 3 位"), true}}));
  // Equipment says the inventory stays, and which class may not wear it
  // (class 1 wears no weapon 5).
  loadFieldEdits(edits, save, theGamesData());
  const SetOutcome worn = setChosenValue(edits, {actor(1, ActorStat::WeaponId)}, 5);
  EXPECT_TRUE(worn.done);
  const ChangePlan plan = planFieldEdits(edits);
  ASSERT_EQ(plan.notes.size(), 2u);
  EXPECT_EQ(worn.message, inPlayersWords(plan.notes[0], edits.asked) + "；" + inPlayersWords(plan.notes[1], edits.asked) + "。");
  EXPECT_EQ(plan.notes[0], NOTE_EQUIPMENT);  // first: the line may be cut at its end
  EXPECT_TRUE(worn.message.find("角色 1 · 武器：") != Text::npos);
  EXPECT_EQ(std::count(plan.notes.begin(), plan.notes.end(), NOTE_EQUIPMENT), 1);
  // A later step tells its own notes alone, not the weapon's again.
  const SetOutcome joined = changeParty(edits, PartyStep::Join, 2);
  EXPECT_TRUE(joined.done);
  EXPECT_EQ(joined.message, "");
  const SetOutcome shield = setChosenValue(edits, {actor(2, ActorStat::Armor1Id)}, 0);
  EXPECT_TRUE(shield.done);
  EXPECT_EQ(shield.message, NOTE_EQUIPMENT + "。");
}

// The party's steps: which a member or an actor may take, a party back in
// the save's order is no change, Delete takes the change back, and a party
// that would lose the save's mark is refused with the reason, nothing asked.
TEST_F(FieldEditsTest, ThePartyAStepAtATime) {
  const struct {
    PartyStep step;
    std::int32_t actor;
    bool possible;
  } steps[] = {
      {PartyStep::Join, 2, true},  {PartyStep::Join, 1, false}, {PartyStep::Join, 9, false},  // 9: no such actor
      {PartyStep::Leave, 3, true}, {PartyStep::Leave, 2, false}, {PartyStep::Up, 1, false},
      {PartyStep::Up, 3, true},    {PartyStep::Down, 3, false}, {PartyStep::Down, 1, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(static_cast<int>(s.step)) + " " + std::to_string(s.actor));
    EXPECT_EQ(partyStepPossible(edits, s.step, s.actor), s.possible);
  }
  EXPECT_EQ(actorsToJoin(edits).size(), 1u);
  EXPECT_EQ(actorsToJoin(edits).at(0).value, 2);
  EXPECT_EQ(actorsToJoin(edits).at(0).label, u8s(u8"2 巴兹"));

  ASSERT_TRUE(changeParty(edits, PartyStep::Leave, 1).done);
  EXPECT_EQ(partyShown(edits), (std::vector<std::int32_t>{3}));
  EXPECT_FALSE(partyStepPossible(edits, PartyStep::Leave, 3));  // the last member stays
  EXPECT_FALSE(changeParty(edits, PartyStep::Leave, 3).done);
  ASSERT_TRUE(changeParty(edits, PartyStep::Join, 1).done);  // 3, 1
  EXPECT_EQ(changeCount(edits), 1u);
  ASSERT_TRUE(changeParty(edits, PartyStep::Up, 1).done);  // 1, 3: the save's
  EXPECT_EQ(changeCount(edits), 0u);
  ASSERT_TRUE(changeParty(edits, PartyStep::Down, 1).done);
  const std::vector<FieldRow> rows = fieldRows(edits, FieldTab::Party, "", false, true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(changeName(rows[0].key), "队伍");
  EXPECT_EQ(revertFieldEdits(edits, {rows[0].key, rows[1].key}), 1u);
  EXPECT_EQ(partyShown(edits), (std::vector<std::int32_t>{1, 3}));

  // Actor 1's picture on the save screen no longer the mark: Lin's alone
  // carries it, and Lin cannot leave.
  Bytes marked = save;
  const std::string mark = "019-Thief04";
  const auto at = std::search(marked.begin(), marked.end(), mark.begin(), mark.end());
  ASSERT_NE(at, marked.end());
  *(at + static_cast<std::ptrdiff_t>(mark.size()) - 1) = '5';
  loadFieldEdits(edits, marked, theGamesData());
  ASSERT_TRUE(edits.model.summary.reading == SaveReading::Read);
  const SetOutcome refused = changeParty(edits, PartyStep::Leave, 3);
  EXPECT_FALSE(refused.done);
  EXPECT_NE(refused.message.find("019-Thief04"), Text::npos) << refused.message;
  EXPECT_EQ(changeCount(edits), 0u);
  EXPECT_TRUE(changeParty(edits, PartyStep::Leave, 1).done);
}

// A member who leaves from the end moves no one: the party's rows among
// the changes still show the change counted, and take it back.
TEST_F(FieldEditsTest, APartyThatOnlyLostItsLastMemberIsAmongTheChanges) {
  ASSERT_TRUE(changeParty(edits, PartyStep::Leave, 3).done);  // 1
  EXPECT_EQ(changeCount(edits), 1u);
  const std::vector<FieldRow> rows = fieldRows(edits, FieldTab::Party, "", false, true);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(revertFieldEdits(edits, {rows[0].key}), 1u);
  EXPECT_EQ(partyShown(edits), (std::vector<std::int32_t>{1, 3}));
}

// model_small opened from a folder of its own, as a front end opens it;
// `answer` answers every question (none: a front end that asks nothing).
struct OpenedSave {
  TempDir dir;
  fs::path path = dir.path / "Save1.rxdata";
  RecordingView recorder;
  EditorView view;
  SaveEditorState state;

  explicit OpenedSave(std::optional<bool> answer = std::nullopt) {
    writeFile(path, readFile(saveFixture("model_small.rxdata")));
    recorder.pathToChoose = pathText(path);
    recorder.answer = answer;
    view = recorder.view();
    onOpenSave(state, view);
  }
};

// The one write of the changes asked, as the window makes it beside saves
// of the money: what Ruby writes for the same changes, and the money's
// field found again after a switch added before the party moved it.
TEST(FieldEditsSave, ChangesAndTheMoneyGiveWhatRubyWrites) {
  OpenedSave opened;
  auto& [dir, path, recorder, view, state] = opened;
  ASSERT_TRUE(state.stored.saveFile);
  GameData game = theGamesData();
  game.switches[50] = "door";  // a switch the save's Array does not reach yet
  openAllFields(state, std::move(game));
  FieldEdits& edits = state.edits;

  ASSERT_TRUE(setFieldValues(edits, {{FieldGroup::Item, 2}}, "5").done);
  // The money saved meanwhile: the change asked stays.
  recorder.moneyText = "700";
  onSaveChanges(state, view);
  ASSERT_TRUE(state.stored.saveFile);
  EXPECT_EQ(changeCount(edits), 1u);
  ASSERT_TRUE(setFieldValues(edits, {{FieldGroup::Switch, 50}}, "开").done);
  ASSERT_TRUE(saveFieldEdits(state, view));
  EXPECT_EQ(changeCount(edits), 0u);
  EXPECT_EQ(recorder.moneyText, "700");
  EXPECT_EQ(fieldRows(edits, FieldTab::Switches, "door", false).at(0).value, u8s(u8"开"));
  EXPECT_TRUE(Bytes(state.stored.saveContent.begin(), state.stored.saveContent.end()) == readFile(path));
  // The money once more, where the added switch moved it.
  recorder.moneyText = "777";
  onSaveChanges(state, view);
  EXPECT_TRUE(readFile(path) == readFile(saveFixture("model_small.window.rxdata")));
  EXPECT_EQ(state.summary.money, 777);
  // The day's backup once, its notice once: the bytes as first opened.
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].text.rfind(BACKUP_NOTICE_BEFORE, 0), 0u);
  closeSave(state, view);
}

// Both windows use the session's one model: at the open it keeps the money
// alone; the window of more changes has it read in full once; a save from
// either window leaves it as the bytes now are (the changes still asked on
// it, the money where the write moved it) with no read by the caller; the
// window closed, it keeps the money alone again.
TEST(FieldEditsSave, BothWindowsUseTheSessionsOneModel) {
  OpenedSave opened;
  auto& [dir, path, recorder, view, state] = opened;
  ASSERT_TRUE(state.stored.saveFile);
  EXPECT_FALSE(state.edits.allFields);
  EXPECT_EQ(state.edits.model.fields.size(), 1u);
  GameData game = theGamesData();
  game.switches[50] = "door";
  openAllFields(state, std::move(game));
  ASSERT_TRUE(state.edits.allFields);
  EXPECT_GT(state.edits.model.fields.size(), 1u);
  ASSERT_TRUE(setFieldValues(state.edits, {{FieldGroup::Item, 2}}, "5").done);
  ASSERT_TRUE(setFieldValues(state.edits, {{FieldGroup::Switch, 50}}, "开").done);

  // The money box's save (123456 to 777: a byte shorter) moves every field
  // after it; the changes asked stay on the model it left.
  recorder.moneyText = "777";
  onSaveChanges(state, view);
  ASSERT_TRUE(state.stored.saveFile);
  EXPECT_EQ(changeCount(state.edits), 2u);
  EXPECT_EQ(state.summary.money, 777);
  EXPECT_EQ(fieldRows(state.edits, FieldTab::Items, "Potion", false).at(0).value, "5");  // item 2

  // The window's save: Ruby's bytes for the three changes, and the model,
  // summary and box as those bytes are, the money moved by the switch added
  // before the party.
  ASSERT_TRUE(saveFieldEdits(state, view));
  const Bytes written = readFile(path);
  EXPECT_TRUE(written == readFile(saveFixture("model_small.window.rxdata")));
  const std::int64_t moneyAt = summariseSave(written).summary.moneyFixnumAt;
  ASSERT_NE(moneyField(state), nullptr);
  EXPECT_EQ(moneyField(state)->at, moneyAt);
  EXPECT_EQ(state.summary.moneyFixnumAt, moneyAt);
  EXPECT_EQ(state.summary.money, 777);
  EXPECT_EQ(recorder.moneyText, "777");
  EXPECT_EQ(changeCount(state.edits), 0u);
  const FieldRow door = fieldRows(state.edits, FieldTab::Switches, "door", false).at(0);
  EXPECT_EQ(door.value, u8s(u8"开"));
  EXPECT_FALSE(door.changed);

  // The window closed: the money alone, where the bytes hold it, and the
  // box's save writes it there.
  closeAllFields(state);
  EXPECT_FALSE(state.edits.allFields);
  EXPECT_EQ(state.edits.model.fields.size(), 1u);
  EXPECT_TRUE(state.edits.fields.empty());
  ASSERT_NE(moneyField(state), nullptr);
  EXPECT_EQ(moneyField(state)->at, moneyAt);
  recorder.moneyText = "70000";
  onSaveChanges(state, view);
  ASSERT_TRUE(state.stored.saveFile);
  EXPECT_EQ(summariseSave(readFile(path)).summary.money, 70000);
  closeSave(state, view);
}

// The backups made in `folder` (Save1.rxdata.BAK<day>...).
std::vector<fs::path> backupsIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".BAK") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

// The game (or anything) writes the save while changes wait in both
// windows (two rows asked, an amount typed): saving writes nothing over its
// bytes, closes nothing and drops nothing. A front end that asks nothing
// (the command line) is told to open the save again; the window is asked
// whether to read it anew: 否 leaves everything as it was, 是 reads the
// other program's save with the changes and the amount kept on it, and
// saved then, the file is what Ruby writes for both programs' changes.
TEST(FieldEditsSave, ASaveWrittenMeanwhileKeepsEveryChange) {
  const Bytes theirs = readFile(saveFixture("model_small.by_game.rxdata"));
  const struct { const char* what; std::optional<bool> answer; bool fromList; } cases[] = {
      {"no question, the list's save", std::nullopt, true},
      {"否, the list's save", false, true},
      {"否, the money's save", false, false},
      {"是, the list's save", true, true},
      {"是, the money's save", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedSave opened(c.answer);
    auto& [dir, path, recorder, view, state] = opened;
    ASSERT_TRUE(state.stored.saveFile);
    openAllFields(state, theGamesData());
    ASSERT_TRUE(setFieldValues(state.edits, {{FieldGroup::Item, 1}}, "7").done);
    ASSERT_TRUE(setFieldValues(state.edits, {{FieldGroup::Item, 2}}, "5").done);
    recorder.moneyText = "777";
    writeFile(path, theirs);

    if (c.fromList) {
      EXPECT_FALSE(saveFieldEdits(state, view));
    } else {
      onSaveChanges(state, view);
    }
    EXPECT_TRUE(readFile(path) == theirs);
    EXPECT_TRUE(backupsIn(dir.path).empty());
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0], (ShownMessage{c.answer ? MESSAGE_ASK_READ_AGAIN : MESSAGE_SAVE_CHANGED_OUTSIDE,
                                                  MessageIcon::Error}));
    EXPECT_TRUE(state.stored.saveFile);
    EXPECT_TRUE(recorder.saveEnabled);
    EXPECT_EQ(changeCount(state.edits), 2u);
    EXPECT_EQ(recorder.moneyText, "777");
    EXPECT_EQ(fieldRows(state.edits, FieldTab::Items, "", false).at(1).value, "5");
    EXPECT_EQ(state.summary.money, c.answer == true ? 5000 : 123456);  // read anew on 是 alone

    if (c.answer != true) {
      EXPECT_FALSE(saveFieldEdits(state, view));  // still the save as first read
      EXPECT_TRUE(readFile(path) == theirs);
      continue;
    }
    ASSERT_TRUE(saveFieldEdits(state, view));
    EXPECT_EQ(recorder.moneyText, "777");  // typed, and not saved yet
    onSaveChanges(state, view);
    EXPECT_TRUE(readFile(path) == readFile(saveFixture("model_small.by_game_and_window.rxdata")));
    const std::vector<fs::path> backups = backupsIn(dir.path);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(readFile(backups[0]) == theirs);
    EXPECT_EQ(changeCount(state.edits), 0u);
    closeSave(state, view);
  }
}

// Read anew, a change the other program's save no longer takes (it holds
// that value already) is named and dropped; the others stay. An amount not
// typed follows the save read.
TEST(FieldEditsSave, AChangeTheSaveReadAnewNoLongerTakesIsNamed) {
  OpenedSave opened(true);
  auto& [dir, path, recorder, view, state] = opened;
  ASSERT_TRUE(state.stored.saveFile);
  openAllFields(state, theGamesData());
  ASSERT_TRUE(setFieldValues(state.edits, {{FieldGroup::Item, 1}}, "7").done);
  ASSERT_TRUE(setFieldValues(state.edits, {{FieldGroup::Item, 2}}, "5").done);
  writeFile(path, readFile(saveFixture("model_small.window.rxdata")));  // item 2 is 5 there, the money 777
  EXPECT_FALSE(saveFieldEdits(state, view));
  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(recorder.messages[1], (ShownMessage{MESSAGE_CHANGES_DROPPED + "\r\n物品 2", MessageIcon::Information}));
  EXPECT_EQ(changeCount(state.edits), 1u);
  EXPECT_EQ(recorder.moneyText, "777");
  ASSERT_TRUE(saveFieldEdits(state, view));
  EXPECT_EQ(summariseSave(readFile(path)).summary.money, 777);
  closeSave(state, view);
}

// Asked to read the save anew where the other program left no save the
// game loads (cut short): nothing is read, everything stays, and the
// message says why.
TEST(FieldEditsSave, ASaveThatCannotBeReadAnewKeepsEverything) {
  OpenedSave opened(true);
  auto& [dir, path, recorder, view, state] = opened;
  const Bytes original = readFile(path);
  ASSERT_TRUE(state.stored.saveFile);
  openAllFields(state, theGamesData());
  ASSERT_TRUE(setFieldValues(state.edits, {{FieldGroup::Item, 2}}, "5").done);
  const Bytes cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(original.size() / 2));
  writeFile(path, cut);
  EXPECT_FALSE(saveFieldEdits(state, view));
  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(recorder.messages[0].text, MESSAGE_ASK_READ_AGAIN);
  EXPECT_EQ(recorder.messages[1].icon, MessageIcon::Error);
  EXPECT_TRUE(recorder.messages[1].text.ends_with(MESSAGE_NOT_READ_AGAIN)) << recorder.messages[1].text;
  EXPECT_TRUE(state.stored.saveFile);
  EXPECT_EQ(changeCount(state.edits), 1u);
  EXPECT_TRUE(Bytes(state.stored.saveContent.begin(), state.stored.saveContent.end()) == original);
  EXPECT_TRUE(readFile(path) == cut);
  closeSave(state, view);
}

// An amount typed in the box and not saved stays there when the list's
// changes are saved; one not typed follows the save as written.
TEST(FieldEditsSave, AnAmountTypedSurvivesTheListsSave) {
  for (const Text typed : {"999", "12ab", ""}) {
    SCOPED_TRACE(typed);
    OpenedSave opened;
    auto& [dir, path, recorder, view, state] = opened;
    ASSERT_TRUE(state.stored.saveFile);
    EXPECT_FALSE(moneyTyped(state, view));
    openAllFields(state, theGamesData());
    ASSERT_TRUE(setFieldValues(state.edits, {{FieldGroup::Item, 2}}, "5").done);
    recorder.moneyText = typed;
    EXPECT_TRUE(moneyTyped(state, view));
    ASSERT_TRUE(saveFieldEdits(state, view));
    EXPECT_EQ(recorder.moneyText, typed);
    closeSave(state, view);
  }
}

FieldKey actorField(std::int32_t id, ActorStat stat, std::int32_t skill = 0) { return {FieldGroup::Actor, id, stat, skill}; }

// A party change and changes to the same dumps wait while the money box
// saves: they stay, counted as before, and the window's save then writes
// them on the money's save as Ruby does, the money as the box wrote it.
TEST(FieldEditsSave, APartyWaitingThroughTheMoneysSave) {
  OpenedSave opened;
  auto& [dir, path, recorder, view, state] = opened;
  ASSERT_TRUE(state.stored.saveFile);
  openAllFields(state, theGamesData());
  FieldEdits& edits = state.edits;
  ASSERT_TRUE(changeParty(edits, PartyStep::Join, 2).done);  // 1, 3, 2
  ASSERT_TRUE(changeParty(edits, PartyStep::Up, 2).done);
  ASSERT_TRUE(changeParty(edits, PartyStep::Up, 2).done);  // 2, 1, 3
  ASSERT_TRUE(setTypedValues(edits, {actorField(2, ActorStat::Name)}, "?", u8s(u8"巴兹二世")).done);
  ASSERT_TRUE(setFieldValues(edits, {actorField(2, ActorStat::Skill, 9)}, "1").done);
  ASSERT_TRUE(setFieldValues(edits, {{FieldGroup::Item, 7}}, "3").done);
  ASSERT_TRUE(setFieldValues(edits, {actorField(1, ActorStat::Level)}, "20").done);
  EXPECT_EQ(changeCount(edits), 5u);
  recorder.moneyText = "5";
  onSaveChanges(state, view);
  EXPECT_EQ(summariseSave(readFile(path)).summary.money, 5);
  EXPECT_EQ(changeCount(edits), 5u);
  EXPECT_EQ(partyShown(edits), (std::vector<std::int32_t>{2, 1, 3}));
  ASSERT_TRUE(saveFieldEdits(state, view));
  // Ruby's bytes, but for the money, which the box writes in the long form
  // (01 05 for 5) where Ruby writes 5 short.
  Bytes ruby = readFile(saveFixture("model_small.party_all.rxdata"));
  const auto moneyAt = static_cast<std::ptrdiff_t>(summariseSave(ruby).summary.moneyFixnumAt);
  ASSERT_EQ(ruby.at(static_cast<std::size_t>(moneyAt) + 1), 0x0A);
  ruby[static_cast<std::size_t>(moneyAt) + 1] = 0x01;
  ruby.insert(ruby.begin() + moneyAt + 2, 0x05);
  EXPECT_TRUE(readFile(path) == ruby);
  EXPECT_EQ(changeCount(edits), 0u);
  EXPECT_EQ(edits.model.party, (std::vector<std::int32_t>{2, 1, 3}));
  EXPECT_TRUE(fieldRows(edits, FieldTab::Party, "", false, true).empty());
  closeSave(state, view);
}

// A party made from the one shown is dropped, and named, once the game has
// changed the party meanwhile: read anew, the game's party stays as the game
// wrote it; the other changes stay.
TEST(FieldEditsSave, APartyTheGameChangedMeanwhileIsDroppedAndNamed) {
  OpenedSave opened(true);
  auto& [dir, path, recorder, view, state] = opened;
  ASSERT_TRUE(state.stored.saveFile);
  openAllFields(state, theGamesData());
  ASSERT_TRUE(changeParty(state.edits, PartyStep::Join, 2).done);  // 1, 3, 2
  ASSERT_TRUE(setFieldValues(state.edits, {{FieldGroup::Item, 7}}, "3").done);
  const Bytes theirs = readFile(saveFixture("model_small.party_order.rxdata"));  // the game's: 3, 1
  writeFile(path, theirs);
  EXPECT_FALSE(saveFieldEdits(state, view));
  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(recorder.messages[1], (ShownMessage{MESSAGE_CHANGES_DROPPED + "\r\n" + changeName({FieldGroup::Party, 0}),
                                                MessageIcon::Information}));
  EXPECT_EQ(changeCount(state.edits), 1u);
  EXPECT_EQ(partyShown(state.edits), (std::vector<std::int32_t>{3, 1}));
  ASSERT_TRUE(saveFieldEdits(state, view));
  EXPECT_EQ(readSaveModel(readFile(path)).party, (std::vector<std::int32_t>{3, 1}));
  closeSave(state, view);
}

// Two saves in a row: after the first the model is the bytes written, no
// change waits, and a second party change back to the first order gives
// the bytes first opened.
TEST(FieldEditsSave, ThePartyChangedAndChangedBack) {
  OpenedSave opened;
  auto& [dir, path, recorder, view, state] = opened;
  ASSERT_TRUE(state.stored.saveFile);
  openAllFields(state, theGamesData());
  FieldEdits& edits = state.edits;
  ASSERT_TRUE(changeParty(edits, PartyStep::Join, 2).done);
  ASSERT_TRUE(changeParty(edits, PartyStep::Leave, 1).done);
  ASSERT_TRUE(changeParty(edits, PartyStep::Down, 3).done);  // 2, 3
  ASSERT_TRUE(saveFieldEdits(state, view));
  EXPECT_TRUE(readFile(path) == readFile(saveFixture("model_small.party_join.rxdata")));
  EXPECT_EQ(changeCount(edits), 0u);
  EXPECT_EQ(partyShown(edits), (std::vector<std::int32_t>{2, 3}));
  EXPECT_TRUE(fieldRows(edits, FieldTab::Party, "", false, true).empty());
  ASSERT_TRUE(changeParty(edits, PartyStep::Leave, 2).done);
  ASSERT_TRUE(changeParty(edits, PartyStep::Join, 1).done);
  ASSERT_TRUE(changeParty(edits, PartyStep::Up, 1).done);  // 1, 3
  EXPECT_EQ(changeCount(edits), 1u);
  ASSERT_TRUE(saveFieldEdits(state, view));
  EXPECT_TRUE(readFile(path) == readFile(saveFixture("model_small.rxdata")));
  EXPECT_EQ(changeCount(edits), 0u);
  closeSave(state, view);
}

// A name of characters GBK lacks, typed in the window: written as UTF-8,
// Ruby's bytes, and shown as typed once read again.
TEST(FieldEditsSave, ANameGbkLacks) {
  OpenedSave opened;
  auto& [dir, path, recorder, view, state] = opened;
  ASSERT_TRUE(state.stored.saveFile);
  openAllFields(state, theGamesData());
  const std::string name = u8s(u8"한글😀");
  ASSERT_TRUE(setTypedValues(state.edits, {actorField(1, ActorStat::Name)}, "???", name).done);
  ASSERT_TRUE(saveFieldEdits(state, view));
  EXPECT_TRUE(readFile(path) == readFile(saveFixture("model_small.names_utf8.rxdata")));
  const std::vector<FieldRow> rows = fieldRows(state.edits, FieldTab::Actors, u8s(u8"名字"), false);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].value, name);
  EXPECT_EQ(fieldRows(state.edits, FieldTab::Party, "", false).at(0).name, name);
  closeSave(state, view);
}

// Read anew after the game took actor 2 out of Game_Actors, taught actor 1
// skill 7 and gave actor 3 actor 1's very name: the changes it no longer
// takes (2 joining, 7 learned, the names now shared) are named and
// dropped, each alone; the others stay and are written as Ruby writes them.
TEST(FieldEditsSave, ReadAnewDropsOnlyWhatTheGamesSaveNoLongerTakes) {
  OpenedSave opened(true);
  auto& [dir, path, recorder, view, state] = opened;
  ASSERT_TRUE(state.stored.saveFile);
  openAllFields(state, theGamesData());
  FieldEdits& edits = state.edits;
  ASSERT_TRUE(changeParty(edits, PartyStep::Join, 2).done);
  ASSERT_TRUE(setFieldValues(edits, {actorField(1, ActorStat::Skill, 7)}, "1").done);
  ASSERT_TRUE(setFieldValues(edits, {actorField(1, ActorStat::Skill, 4)}, "1").done);
  ASSERT_TRUE(setFieldValues(edits, {actorField(3, ActorStat::Name)}, "Lina").done);
  ASSERT_TRUE(setFieldValues(edits, {{FieldGroup::Item, 2}}, "5").done);
  ASSERT_EQ(changeCount(edits), 5u);
  writeFile(path, readFile(saveFixture("model_small.by_game_actors.rxdata")));
  EXPECT_FALSE(saveFieldEdits(state, view));
  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(recorder.messages[1],
            (ShownMessage{MESSAGE_CHANGES_DROPPED + "\r\n" + changeName(actorField(1, ActorStat::Skill, 7)) + "\r\n" +
                              changeName(actorField(3, ActorStat::Name)) + "\r\n队伍",
                          MessageIcon::Information}));
  EXPECT_EQ(changeCount(edits), 2u);
  EXPECT_EQ(partyShown(edits), (std::vector<std::int32_t>{1, 3}));
  ASSERT_TRUE(saveFieldEdits(state, view));
  EXPECT_TRUE(readFile(path) == readFile(saveFixture("model_small.by_game_actors_and_window.rxdata")));
  EXPECT_EQ(changeCount(edits), 0u);
  closeSave(state, view);
}

}  // namespace
