#include "field_commands.h"

#include <algorithm>
#include <array>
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
#include "session/money_box.h"
#include "session/outcome_texts.h"
#include "session/save_edits.h"
#include "session/save_open.h"
#include "store/save_read.h"
#include "text/codec.h"
#include "text/number_text.h"

namespace {

// The party's ids as `set` takes them: "2,1,5".
std::string listText(const std::vector<std::int32_t>& ids) {
  std::string text;
  for (std::int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

std::string valueText(const FieldValue& value) {
  if (value.type == ValueType::Integer) return std::to_string(value.integer);
  if (value.type == ValueType::Boolean) return value.flag ? "true" : "false";
  if (value.type == ValueType::Text) return value.text;
  if (value.type == ValueType::List) return listText(value.list);
  return "null";
}

nlohmann::json valueJson(const FieldValue& value) {
  if (value.type == ValueType::Integer) return value.integer;
  if (value.type == ValueType::Boolean) return value.flag;
  // A name's text is the save's bytes made valid UTF-8 (as read): JSON
  // can hold it.
  if (value.type == ValueType::Text) return value.text;
  if (value.type == ValueType::List) return value.list;
  return nullptr;
}

// Why a field is read-only, in UTF-8: the reasons are few, each converted
// once.
struct WhyTexts {
  Text last;
  std::string utf8;
  const std::string& of(const Text& why) {
    if (why != last || utf8.empty()) {
      last = why;
      utf8 = textAsUtf8(why);
    }
    return utf8;
  }
};

// The entries of the array `fields --json` prints, as nlohmann's dump(2)
// of the whole array lays them out, every byte of them the library's: an
// entry's frame (its indent, keys and punctuation) once, cut out of the
// dump of an entry whose values are markers, and each value as it comes, by
// the library's serializer. A save of millions of fields needs no document
// of them all, and no key is written again.
struct JsonEntries {
  static constexpr std::size_t VALUES = 7;  // editable, field, max, min, name, value, why: the dump's order
  explicit JsonEntries(std::string& out) : writer(nlohmann::detail::output_adapter<char>(out), ' '), out(out) {
    nlohmann::json entry = nlohmann::json::object();
    for (const char* key : {"editable", "field", "max", "min", "name", "value", "why"}) entry[key] = marker(entry.size());
    std::string dumped = nlohmann::json::array({entry}).dump(2);
    dumped = dumped.substr(2, dumped.size() - 4);  // without "[\n" and "\n]"
    for (std::size_t i = 0; i < VALUES; ++i) {
      const std::string quoted = nlohmann::json(marker(i)).dump();
      const std::size_t at = dumped.find(quoted);
      frame[i] = dumped.substr(0, at);
      dumped.erase(0, at + quoted.size());
    }
    frame[VALUES] = dumped;
  }
  static std::string marker(std::size_t i) { return "@value" + std::to_string(i) + "@"; }
  // The frame before each value, and after the last.
  std::array<std::string, VALUES + 1> frame;
  nlohmann::detail::serializer<nlohmann::json> writer;
  std::string& out;
  WhyTexts whys;
};

void appendJson(JsonEntries& entries, const SaveField& field, const std::optional<std::string>& name,
                const FieldLimits& range, bool first) {
  const nlohmann::json values[JsonEntries::VALUES] = {
      field.editable,
      fieldName(field.key),
      range.boolean ? nlohmann::json(nullptr) : nlohmann::json(range.max),
      range.boolean ? nlohmann::json(nullptr) : nlohmann::json(range.min),
      name ? nlohmann::json(*name) : nlohmann::json(nullptr),
      valueJson(field.value),
      field.editable ? nlohmann::json(nullptr) : nlohmann::json(entries.whys.of(field.why)),
  };
  entries.out += first ? "\n" : ",\n";
  for (std::size_t i = 0; i < JsonEntries::VALUES; ++i) {
    entries.out += entries.frame[i];
    entries.writer.dump(values[i], false, false, 0);
  }
  entries.out += entries.frame[JsonEntries::VALUES];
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

void appendLine(std::string& out, WhyTexts& whys, const SaveField& field, const std::optional<std::string>& name) {
  out += fieldName(field.key) + "  ";
  if (name) {
    appendShown(out, *name);
    out += "  ";
  }
  if (field.value.type == ValueType::Nil || field.value.type == ValueType::Other) {
    out += reinterpret_cast<const char*>(u8"—");
  } else if (field.value.type == ValueType::Text) {
    appendShown(out, field.value.text);
  } else {
    out += valueText(field.value);
  }
  if (!field.editable) out += "  (" + whys.of(field.why) + ")";
  out += "\n";
}

// Actor ids, "2,1,5": whole numbers of up to 9 digits; none when malformed.
std::optional<std::vector<std::int32_t>> parseIds(const Text& text) {
  std::vector<std::int32_t> ids;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    const Text id = text.substr(from, comma == Text::npos ? Text::npos : comma - from);
    const std::optional<std::int64_t> n = id.size() <= 9 ? parseWholeNumber(id, {}) : std::nullopt;
    if (!n) return std::nullopt;
    ids.push_back(static_cast<std::int32_t>(*n));
    if (comma == Text::npos) return ids;
    from = comma + 1;
  }
}

// "12", "-7", "true", "false", a name, "2,1,5": as the field takes it;
// none when malformed. A name is taken as written (UTF-8), and judged by
// the change set.
std::optional<FieldValue> parseValue(const Text& text, const FieldKey& key) {
  const bool flag = key.group == FieldGroup::Switch || (key.group == FieldGroup::Actor && key.stat == ActorStat::Skill);
  if (flag) {
    if (text == "true" || text == "false") return FieldValue{ValueType::Boolean, 0, text == "true"};
    return std::nullopt;
  }
  if (key.group == FieldGroup::Actor && key.stat == ActorStat::Name) return FieldValue{ValueType::Text, 0, false, textAsUtf8(text), {}};
  if (key.group == FieldGroup::Party) {
    std::optional<std::vector<std::int32_t>> ids = parseIds(text);
    if (!ids) return std::nullopt;
    return FieldValue{ValueType::List, 0, false, {}, std::move(*ids)};
  }
  const std::optional<std::int64_t> n = parseWholeNumber(text, {.sign = true});
  if (!n) return std::nullopt;
  return FieldValue{ValueType::Integer, *n, false};
}

// The fields a change set reads: its own, every stat of an actor it
// changes (a level's change moves the experience, and back), and the
// actors a party is made of.
std::vector<FieldKey> fieldsOfChanges(const std::vector<FieldChange>& changes) {
  std::vector<FieldKey> keys;
  for (const FieldChange& c : changes) {
    keys.push_back(c.key);
    std::vector<std::int32_t> actors = c.value.list;
    if (c.key.group == FieldGroup::Actor) actors.push_back(c.key.id);
    for (std::int32_t id : actors) {
      for (int s = 0; s < SINGLE_STATS; ++s) keys.push_back({FieldGroup::Actor, id, static_cast<ActorStat>(s)});
    }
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

// A save's bytes and the listing of its fields, which reads from them.
struct OpenListing {
  FileBytes bytes;
  SaveListing listing;
};

// The save opened as the open command opens it, with its refusals and
// their messages, in one walk that also lists its fields: the open's check
// is the listing's walk. None when refused (the message shown).
std::optional<OpenListing> openListing(const Text& path, const EditorView& view) {
  SaveEditorState state;
  auto refuse = [&](const Text& message) {
    view.showMessage(message, MessageIcon::Error);
    return std::nullopt;
  };
  const FileResult<SaveFile> opened = openSaveAsTheGameSeesIt(state.stored, path);
  state.stored.saveFile = opened.value;
  if (!state.stored.saveFile) {
    const bool notWritable = opened.error.kind == FileErrorKind::InUse || isDenied(opened.error);
    return refuse(notWritable ? MESSAGE_SAVE_NOT_WRITABLE : MESSAGE_UNRECOGNISED_SAVE);
  }
  const bool read = static_cast<bool>(readSaveContent(state.stored));
  close(state.stored.saveFile);
  if (!read) return refuse(MESSAGE_UNRECOGNISED_SAVE);
  SaveListing listing = checkSaveListing(state.stored.saveContent, MONEY_FIELDS);
  const SaveReading reading = listing.model.summary.reading;
  if (reading == SaveReading::Damaged) return refuse(MESSAGE_SAVE_DAMAGED);
  if (reading != SaveReading::Read) return refuse(MESSAGE_UNRECOGNISED_SAVE);
  state.edits.model = listing.model;
  if (!showMoneyField(state, view)) return refuse(MESSAGE_UNRECOGNISED_VALUE);
  if (state.stored.savePath != path) view.showMessage(MESSAGE_OPENED_STORE_COPY + state.stored.savePath, MessageIcon::Information);
  return OpenListing{std::move(state.stored.saveContent), std::move(listing)};
}

}  // namespace

int listFields(const Text& path, bool json) {
  ConsoleSession session{path, {}};
  std::optional<OpenListing> open = openListing(path, consoleView(session));
  if (!open) return CLI_REFUSED;
  SaveListing& listing = open->listing;
  const GameData game = readGameData(folderOf(path));
  const GameLimits limits = limitsFrom(game);
  std::map<FieldGroup, NamedIds> named;
  for (FieldGroup group : NAMED_GROUPS) named[group] = namedIdsOf(game, group);
  // The fields go out in blocks of about 64 KiB: none kept, whatever the
  // save holds, and few pages of fresh memory touched (a first touch costs
  // more than a write).
  constexpr std::size_t BLOCK = std::size_t{1} << 16;
  std::string text = json ? "[" : "";
  text.reserve(BLOCK + 4096);
  bool first = true;
  JsonEntries entries(text);
  WhyTexts whys;
  auto put = [&](const SaveField& field, const SaveModel& model) {
    const std::optional<std::string> name = listedNameOf(field, model, game);
    if (json) {
      appendJson(entries, field, name, limitsOf(field.key, limits), first);
    } else {
      appendLine(text, whys, field, name);
    }
    first = false;
    if (text.size() >= BLOCK) {
      writeOutput(text);
      text.clear();
    }
  };
  // After an actor's own fields, the skills the game's data names that it
  // has not learned.
  std::optional<std::int32_t> actorNow;
  SaveModel actorView;
  std::vector<std::int32_t> learned;
  auto endActor = [&] {
    if (!actorNow) return;
    const bool plain = std::binary_search(listing.plainSkills.begin(), listing.plainSkills.end(), *actorNow);
    forEachUnlearnedSkill(*actorNow, learned, plain ? FieldWhy::None : FieldWhy::SkillList, game,
                          [&](const SaveField& field) { put(field, actorView); });
    actorNow.reset();
    learned.clear();
  };
  forEachListedField(listing, [&](const SaveField& field, const SaveModel& model) {
    const auto group = named.find(field.key.group);
    if (group != named.end()) markHeld(group->second, field.key.id);
    if (field.key.group != FieldGroup::Actor || actorNow != field.key.id) endActor();
    if (field.key.group == FieldGroup::Actor && !actorNow) {
      actorNow = field.key.id;
      actorView.actors = model.actors;
    }
    if (field.key.group == FieldGroup::Actor && field.key.stat == ActorStat::Skill) learned.push_back(field.key.skill);
    put(field, model);
  });
  endActor();
  for (FieldGroup group : NAMED_GROUPS) {
    forEachNotHeld(named[group], listing.model.holder(group), [&](const SaveField& field) { put(field, listing.model); });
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
    const bool usage = plan.refusal != PlanRefusal::ReadOnly && plan.refusal != PlanRefusal::Unwritable;
    return usage ? CLI_USAGE : CLI_REFUSED;
  }
  if (!plan.edits.empty() && !saveEdits(state, view, plan.edits)) return CLI_REFUSED;
  // What the changes made beyond those asked, and values past the default
  // scripts' limits, which the game may put back.
  for (const FieldChange& c : plan.follows) {
    writeMessage("同时改变了 " + fieldName(c.key) + "=" + intToText(static_cast<std::int32_t>(c.value.integer)) +
                 "（没有学会新的技能，HP 和 SP 不变）");
  }
  for (const Text& note : plan.notes) writeMessage(note);
  for (const FieldChange& c : changes) {
    const FieldLimits limits = limitsOf(c.key, GameLimits{});
    if (c.value.type == ValueType::Integer && limits.advisedMax && c.value.integer > *limits.advisedMax) {
      writeMessage(fieldName(c.key) + "：默认上限 " + intToText(static_cast<std::int32_t>(*limits.advisedMax)) +
                   "：游戏可能在下次变化时改回");
    }
  }
  closeSave(state, view);
  return CLI_OK;
}
