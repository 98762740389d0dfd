#include "field_commands.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "save/change_plan.h"
#include "cli_status.h"
#include "console_output.h"
#include "console_view.h"
#include "session/editor_state.h"
#include "session/editor_view.h"
#include "save/field_list.h"
#include "files/save_file.h"
#include "game/game_data.h"
#include "save/save_model.h"
#include "session/save_open.h"
#include "session/outcome_texts.h"
#include "text/codec.h"
#include "text/number_text.h"

namespace {

std::string valueText(const FieldValue& value) {
  if (value.type == ValueType::Integer) return std::to_string(value.integer);
  if (value.type == ValueType::Boolean) return value.flag ? "true" : "false";
  return "null";
}

// One entry of the array `fields --json` prints, as nlohmann's dump(2) of
// the whole array lays it out: the entry is made in a one-element array
// kept from field to field (its keys made once), dumped, and its brackets
// left out. Written as it comes, so that a save of millions of fields
// needs no document of them all.
struct JsonEntry {
  nlohmann::json array = nlohmann::json::array({nlohmann::json::object()});
  std::string dumped;
};

nlohmann::json valueJson(const FieldValue& value) {
  if (value.type == ValueType::Integer) return value.integer;
  if (value.type == ValueType::Boolean) return value.flag;
  return nullptr;
}

void appendJson(std::string& out, JsonEntry& entry, const SaveField& field, const std::optional<std::string>& name,
                const FieldLimits& range, bool first) {
  nlohmann::json& o = entry.array[0];
  o["editable"] = field.editable;
  o["field"] = fieldName(field.key);
  o["max"] = range.boolean ? nlohmann::json(nullptr) : nlohmann::json(range.max);
  o["min"] = range.boolean ? nlohmann::json(nullptr) : nlohmann::json(range.min);
  o["name"] = name ? nlohmann::json(*name) : nlohmann::json(nullptr);
  o["value"] = valueJson(field.value);
  o["why"] = field.editable ? nlohmann::json(nullptr) : nlohmann::json(textAsUtf8(field.why));
  entry.dumped = entry.array.dump(2);
  out += first ? "\n" : ",\n";
  out.append(entry.dumped, 2, entry.dumped.size() - 4);  // without "[\n" and "\n]"
}

// A name for the terminal (UTF-8): its control characters (C0, DEL, and C1
// as UTF-8 writes them) as \u escapes, so that none moves the cursor or
// sets the terminal's state.
void appendShown(std::string& out, const std::string& name) {
  static const char HEX[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned code = static_cast<unsigned char>(name[i]);
    const bool c1 = code == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(name[i + 1]) <= 0x9F;
    if (code >= 0x20 && code != 0x7F && !c1) {
      out += name[i];
      continue;
    }
    if (c1) code = static_cast<unsigned char>(name[++i]);
    out += "\\u00";
    out += HEX[code >> 4];
    out += HEX[code & 15];
  }
}

void appendLine(std::string& out, const SaveField& field, const std::optional<std::string>& name) {
  out += fieldName(field.key) + "  ";
  if (name) {
    appendShown(out, *name);
    out += "  ";
  }
  out += field.value.type == ValueType::Nil || field.value.type == ValueType::Other ? std::string(reinterpret_cast<const char*>(u8"—")) : valueText(field.value);
  if (!field.editable) out += "  (" + textAsUtf8(field.why) + ")";
  out += "\n";
}

// "12", "-7", "true", "false": as the field takes it; none when malformed.
std::optional<FieldValue> parseValue(const Text& text, const FieldKey& key) {
  if (key.group == FieldGroup::Switch) {
    if (text == "true" || text == "false") return FieldValue{ValueType::Boolean, 0, text == "true"};
    return std::nullopt;
  }
  const std::optional<std::int64_t> n = parseWholeNumber(text, {.sign = true});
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

// Opens the save as the open command does (its refusals and messages).
bool openSave(SaveEditorState& state, const EditorView& view) {
  onOpenSave(state, view);
  return static_cast<bool>(state.stored.saveFile);
}

}  // namespace

int listFields(const Text& path, bool json) {
  ConsoleSession session{path, {}};
  const EditorView view = consoleView(session);
  SaveEditorState state;
  if (!openSave(state, view)) return CLI_REFUSED;
  const GameData game = readGameData(folderOf(path));
  const GameLimits limits = limitsFrom(game);
  std::map<FieldGroup, NamedIds> named;
  for (FieldGroup group : NAMED_GROUPS) named[group] = namedIdsOf(game, group);
  // The fields go out as the walk meets them, in blocks of about a
  // megabyte: none kept, whatever the save holds.
  std::string text = json ? "[" : "";
  text.reserve((1u << 20) + 4096);
  bool first = true;
  JsonEntry entry;
  auto put = [&](const SaveField& field, const SaveModel& model) {
    const std::optional<std::string> name = nameOfField(field.key, model, game);
    if (json) {
      appendJson(text, entry, field, name, limitsOf(field.key, limits), first);
    } else {
      appendLine(text, field, name);
    }
    first = false;
    if (text.size() >= (1u << 20)) {
      writeOutput(text);
      text.clear();
    }
  };
  const SaveModel read = forEachSaveField(state.stored.saveContent, [&](const SaveField& field, const SaveModel& model) {
    const auto group = named.find(field.key.group);
    if (group != named.end()) markHeld(group->second, field.key.id);
    put(field, model);
  });
  closeSave(state, view);
  for (FieldGroup group : NAMED_GROUPS) {
    forEachNotHeld(named[group], read.holder(group), [&](const SaveField& field) { put(field, read); });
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
  const SaveModel model = readSaveModel(state.stored.saveContent, &wanted);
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
