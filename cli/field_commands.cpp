#include "field_commands.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "change_plan.h"
#include "cli_commands.h"
#include "console_output.h"
#include "console_view.h"
#include "editor_state.h"
#include "editor_view.h"
#include "field_list.h"
#include "files/save_file.h"
#include "game_data.h"
#include "money_reader.h"
#include "money_writer.h"
#include "save_model.h"
#include "text/codec.h"

namespace {

// The game's name of the field; null when it names none.
nlohmann::json nameJson(const FieldKey& key, const SaveModel& model, const GameData& game) {
  const std::optional<std::string> name = nameOfField(key, model, game);
  return name ? nlohmann::json(*name) : nlohmann::json(nullptr);
}

nlohmann::json valueJson(const FieldValue& value) {
  if (value.type == ValueType::Integer) return value.integer;
  if (value.type == ValueType::Boolean) return value.flag;
  return nullptr;
}

nlohmann::json fieldJson(const SaveField& field, const SaveModel& model, const GameData& game, const GameLimits& limits) {
  const FieldLimits range = limitsOf(field.key, limits);
  return {{"field", fieldName(field.key)},
          {"name", nameJson(field.key, model, game)},
          {"value", valueJson(field.value)},
          {"editable", field.editable},
          {"why", field.editable ? nlohmann::json(nullptr) : nlohmann::json(textAsUtf8(field.why))},
          {"min", range.boolean ? nlohmann::json(nullptr) : nlohmann::json(range.min)},
          {"max", range.boolean ? nlohmann::json(nullptr) : nlohmann::json(range.max)}};
}

// "12", "-7", "true", "false": as the field takes it; none when malformed.
std::optional<FieldValue> parseValue(const Text& text, const FieldKey& key) {
  if (key.group == FieldGroup::Switch) {
    if (text == "true" || text == "false") return FieldValue{ValueType::Boolean, 0, text == "true"};
    return std::nullopt;
  }
  const std::optional<std::int64_t> n = parseInteger(text);
  if (!n) return std::nullopt;
  return FieldValue{ValueType::Integer, *n, false};
}

// The fields a change set reads: its own, and every stat of an actor it
// changes (a level's change moves the experience, and back).
std::vector<FieldKey> fieldsOfChanges(const std::vector<FieldChange>& changes) {
  std::vector<FieldKey> keys;
  for (const FieldChange& c : changes) {
    if (c.key.group != FieldGroup::Actor) {
      keys.push_back(c.key);
      continue;
    }
    for (int s = 0; s < ACTOR_STATS; ++s) keys.push_back({FieldGroup::Actor, c.key.id, static_cast<ActorStat>(s)});
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// One entry of the array `fields --json` prints, as nlohmann's dump(2) of
// the whole array would put it: written as it comes, so that a save of
// millions of fields needs no document of them all.
void appendEntry(std::string& out, const nlohmann::json& entry, bool first) {
  const std::string text = entry.dump(2);
  out += first ? "\n  " : ",\n  ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "  ";
  }
}

// Opens the save as the open command does (its refusals and messages).
bool openSave(SaveEditorState& state, const EditorView& view) {
  onOpenSave(state, view);
  return static_cast<bool>(state.saveFile);
}

}  // namespace

int listFields(const Text& path, bool json) {
  ConsoleSession session{path, {}};
  const EditorView view = consoleView(session);
  SaveEditorState state;
  if (!openSave(state, view)) return CLI_REFUSED;
  SaveModel model = readSaveModel(state.saveContent);
  closeSave(state, view);
  const GameData game = readGameData(folderOf(path));
  const GameLimits limits = limitsFrom(game);
  std::vector<SaveField> fields = std::move(model.fields);  // the model's own are not read again
  addNamedButNotHeld(fields, model, game);
  // Output goes out in blocks of about a megabyte.
  std::string text = json ? "[" : "";
  bool first = true;
  for (const SaveField& field : fields) {
    if (text.size() >= (1u << 20)) {
      writeOutput(text);
      text.clear();
    }
    nlohmann::json entry = fieldJson(field, model, game, limits);
    if (json) {
      appendEntry(text, entry, first);
      first = false;
      continue;
    }
    text += entry["field"].get<std::string>() + "  " + (entry["name"].is_null() ? "" : entry["name"].get<std::string>() + "  ") +
            (entry["value"].is_null() ? std::string("—") : entry["value"].dump()) +
            (field.editable ? "" : "  (" + entry["why"].get<std::string>() + ")") + "\n";
  }
  if (json) text += first ? "]\n" : "\n]\n";
  writeOutput(text);
  return CLI_OK;
}

int setFields(const Text& path, const std::vector<Text>& assignments) {
  std::vector<FieldChange> changes;
  for (const Text& a : assignments) {
    const std::size_t eq = a.find('=');
    const std::optional<FieldKey> key = eq == Text::npos ? std::nullopt : parseFieldName(a.substr(0, eq));
    const std::optional<FieldValue> value = key ? parseValue(a.substr(eq + 1), *key) : std::nullopt;
    if (!value) {
      writeMessage("无法识别的修改：" + a);
      return CLI_USAGE;
    }
    changes.push_back({*key, *value});
  }
  ConsoleSession session{path, {}};
  const EditorView view = consoleView(session);
  SaveEditorState state;
  if (!openSave(state, view)) return CLI_REFUSED;
  const std::vector<FieldKey> wanted = fieldsOfChanges(changes);
  const SaveModel model = readSaveModel(state.saveContent, &wanted);
  const ChangePlan plan = planChanges(model, changes, limitsFrom(readGameData(folderOf(path))));
  if (plan.refusal != PlanRefusal::None) {
    writeMessage(plan.why + "\r\n存档未修改！");
    closeSave(state, view);
    return plan.refusal == PlanRefusal::ReadOnly ? CLI_REFUSED : CLI_USAGE;
  }
  if (!plan.edits.empty() && !saveEdits(state, view, plan.edits)) return CLI_REFUSED;
  // What the changes made beyond those asked, and values past the default
  // scripts' limits, which the game may put back.
  for (const FieldChange& c : plan.follows) {
    writeMessage("同时改变了 " + fieldName(c.key) + "=" + intToText(static_cast<std::int32_t>(c.value.integer)) +
                 "（没有学会新的技能，HP 和 SP 不变）");
  }
  for (const FieldChange& c : changes) {
    const FieldLimits limits = limitsOf(c.key, GameLimits{});
    if (limits.advisedMax && c.value.integer > *limits.advisedMax) {
      writeMessage(fieldName(c.key) + "：默认上限 " + intToText(static_cast<std::int32_t>(*limits.advisedMax)) +
                   "：游戏可能在下次变化时改回");
    }
  }
  closeSave(state, view);
  return CLI_OK;
}
