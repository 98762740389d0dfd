/*
 * Turns a command line's arguments into one of the save editor's commands, prints what that
 * command produces and returns its exit code. runCli checks the argument forms one after another,
 * and the first form that matches wins. Anything that matches no form prints the help to stderr
 * and returns CLI_USAGE. show and the one-amount set use the same open, save and close steps as
 * the window, through a console view. info, list and backups gather their summaries in a
 * SummaryList and print them once at the end, as text or as JSON.
 */
#include "cli_commands.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "console_output.h"
#include "console_view.h"
#include "field_commands.h"
#include "session/editor_state.h"
#include "session/editor_view.h"
#include "session/money_field.h"
#include "store/save_file_summary.h"
#include "session/save_open.h"
#include "session/outcome_texts.h"
#include "base/clock.h"
#include "base/version.h"
#include "files/save_file.h"
#include "game/game_data.h"
#include "save/actor_stats.h"
#include "save/summary_lines.h"
#include "summary_output.h"
#include "text/number_text.h"

namespace {

// The help, in two parts around the paragraph of `set PATH FIELD=VALUE...`.
constexpr char USAGE_HEAD[] =
    "usage: saveedit-cli show PATH\n"
    "       saveedit-cli set PATH AMOUNT\n"
    "       saveedit-cli set PATH FIELD=VALUE...\n"
    "       saveedit-cli fields [--json] PATH\n"
    "       saveedit-cli info [--json] PATH\n"
    "       saveedit-cli list [--json] FOLDER\n"
    "       saveedit-cli backups [--json] PATH\n"
    "       saveedit-cli restore PATH BACKUP\n"
    "       saveedit-cli --help | --version\n"
    "  show PATH          print the money in the save PATH\n"
    "  set PATH AMOUNT    change the money in the save PATH to AMOUNT, digits 0 to 9 only,\n"
    "                     at most 99999999; the first change of a day backs the save up\n"
    "                     as PATH.BAK<day>\n";
constexpr char USAGE_TAIL[] =
    "  fields PATH        every field of the save PATH with its value, name and limits\n"
    "                     (--json: an array of objects)\n"
    "  info PATH          print what the save PATH holds: money, play time, save count,\n"
    "                     steps, map, party, last change (--json: one JSON object)\n"
    "  list FOLDER        the same for every Save*.rxdata in FOLDER, Save2 before Save10\n"
    "                     (--json: an array of objects with \"file\" and the summary or \"error\")\n"
    "  backups PATH       the backups of the save PATH, newest first, with what each holds\n"
    "                     (--json: an array of objects with \"path\", \"modified\" and the summary)\n"
    "  restore PATH BACKUP  put the backup BACKUP (one of PATH's, or its bare name) in the save's\n"
    "                     place; the save is kept first as a further backup, whose name is\n"
    "                     printed; also for a damaged save, or one that is gone\n"
    "  --help             print this text\n"
    "  --version          print the version\n";

// The help's lines are at most this long, the description's go on under it.
constexpr std::size_t USAGE_WIDTH = 89;
// Continuation lines start at column 21, which is where the descriptions begin: "  show PATH" is
// 11 characters, followed by 10 spaces.
constexpr std::size_t USAGE_INDENT = 21;

// `words` after `line`, wrapped at USAGE_WIDTH, the lines after the first
// indented to the descriptions.
std::string wrapped(std::string line, const std::string& words) {
  std::string text;
  bool fresh = true;  // no word on the line yet
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    // A line breaks only when it already holds a word, so a word longer than the width still goes
    // on its own line instead of looping. For example, the head "  set PATH FIELD=VALUE...  " has
    // 27 characters, so words are added until the next one would pass 89.
    if (!fresh && line.size() + 1 + word.size() > USAGE_WIDTH) {
      text += line + "\n";
      line.assign(USAGE_INDENT, ' ');
      fresh = true;
    }
    // The first word after a break or after the head gets no space, because the head ends in
    // spaces and the indent already supplies them.
    line += (fresh ? "" : " ") + word;
    fresh = false;
  }
  return text + line + "\n";
}

// The help; the actors' fields from their one table.
const std::string& usage() {
  // The help is built once, on the first call, and every later call returns the same string.
  static const std::string text = [] {
    std::string actor = "actor:ID.";  // actor:ID.level (.exp .hp ...)
    for (int i = 0; i < ACTOR_STATS; ++i) {
      const ActorStatRow& row = ACTOR_STAT_TABLE[i];
      if (row.kind == StatKind::Number || row.kind == StatKind::Weapon || row.kind == StatKind::Armor) {
        // By row index, the first counted row goes straight after "actor:ID.", the second opens "
        // (." and the rest follow with " .", giving "actor:ID.level (.exp .hp ...)".
        actor += (i == 0 ? "" : i == 1 ? " (." : " .") + std::string(row.name);
      }
    }
    actor += ")";
    return USAGE_HEAD +
           wrapped("  set PATH FIELD=VALUE...  ",
                   "change several fields in one write: gold, item:ID, weapon:ID, armor:ID, " + actor +
                       " (weapon_id and armor1_id to armor4_id: 0 for nothing), actor:ID.name (1 to 32 characters), "
                       "actor:ID.skill:SKILL (true learns it, false forgets it), switch:ID (true or false), variable:ID, "
                       "party (actor ids in the party's order, e.g. party=2,1,5); numbers are decimal, with an "
                       "optional leading -") +
           USAGE_TAIL;
  }();
  return text;
}

// A script's amount: plain decimal digits up to 99999999, nothing else
// (the window's lenient reading of typed text would turn "abc" into 0).
std::optional<std::int64_t> plainAmount(const Text& text) {
  const std::optional<std::int64_t> amount = parseWholeNumber(text, {});
  // A text that parseWholeNumber refuses, or an amount above MAX_AMOUNT, gives nullopt, so runCli
  // tries the FIELD=VALUE form and then falls back to the help.
  return amount && *amount <= MAX_AMOUNT ? amount : std::nullopt;
}

int showMoney(const Text& path) {
  ConsoleSession session{path, {}};
  const EditorView view = consoleView(session);
  SaveEditorState state;
  onOpenSave(state, view);
  // An empty saveFile means the open failed, so there is nothing to close.
  if (!state.stored.saveFile) return CLI_REFUSED;
  // The money printed is the text the view was given during onOpenSave.
  std::printf("%s\n", session.moneyText.c_str());
  closeSave(state, view);
  return CLI_OK;
}

int setMoney(const Text& path, std::int64_t amount) {
  ConsoleSession session{path, {}};
  const EditorView view = consoleView(session);
  SaveEditorState state;
  onOpenSave(state, view);
  if (!state.stored.saveFile) return CLI_REFUSED;
  const bool written = saveMoney(state, view, amount);
  // The save is closed whether or not the write succeeded; a failed write only changes the exit
  // code.
  closeSave(state, view);
  return written ? CLI_OK : CLI_REFUSED;
}

const Text MESSAGE_FOLDER_UNREADABLE = "无法读取文件夹";

// Why a file is no summary, in one line of UTF-8.
std::string reasonFor(const SaveSummaryResult& read) { return textAsUtf8(whyNoSave(read.reading)); }

std::string linesOf(const SaveSummary& summary) {
  std::string lines;
  for (const std::string& line : summaryLines(summary)) lines += line + "\n";
  return lines;
}

void printSummary(const SaveSummary& summary, bool json) {
  writeOutput(json ? summaryJson(summary).dump(2) + "\n" : linesOf(summary));
}

// Saves as `list` and `backups` print them: each "== NAME" and its summary
// or why it has none; in JSON an array of each one's summary or "error",
// with its `labels` beside.
struct SummaryList {
  bool json = false;
  // Used only when json is set; text builds up otherwise.
  nlohmann::json all = nlohmann::json::array();
  std::string text;
};

void addSummary(SummaryList& list, const std::string& name, const SaveSummaryResult& read, const nlohmann::json& labels) {
  // Only SaveReading::Read carries a summary, and every other reading is reported by its reason.
  const bool summary = read.reading == SaveReading::Read;
  if (list.json) {
    nlohmann::json entry = summary ? summaryJson(read.summary) : nlohmann::json{{"error", reasonFor(read)}};
    // The labels are merged into the entry, so a label key replaces a summary key of the same
    // name.
    entry.update(labels);
    list.all.push_back(std::move(entry));
    return;
  }
  list.text += "== " + name + "\n" + (summary ? linesOf(read.summary) : reasonFor(read) + "\n");
}

void printSummaries(const SummaryList& list) { writeOutput(list.json ? list.all.dump(2) + "\n" : list.text); }

int showInfo(const Text& path, bool json) {
  const SaveSummaryResult read = summariseSaveAt(path);
  if (read.reading != SaveReading::Read) {
    // A damaged save has its own message, and every other reading that is not Read shows the
    // unrecognised-save message.
    writeMessage(read.reading == SaveReading::Damaged ? MESSAGE_SAVE_DAMAGED : MESSAGE_UNRECOGNISED_SAVE);
    return CLI_REFUSED;
  }
  printSummary(read.summary, json);
  return CLI_OK;
}

// The number in "Save<n>.rxdata", for the order; names without one last.
long long slotNumber(const Text& name) {
  // The search starts after the four characters of "Save". For "Save10.rxdata" it finds position
  // 6, so the number is 10. A 4 means no digit follows the prefix. Taking at most 15 digits keeps
  // the number within stoll's range.
  const std::size_t digits = name.find_first_not_of("0123456789", 4);
  if (digits == 4 || digits == Text::npos) return -1;
  return std::stoll(name.substr(4, std::min<std::size_t>(digits - 4, 15)));
}

bool isSaveName(const Text& name) {
  auto lower = [](Text t) {
    for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
  };
  const Text l = lower(name);
  // "save" plus ".rxdata" is 11 characters, so "Save.rxdata" is accepted too; slotNumber gives it
  // -1 and it sorts last.
  return l.size() >= 11 && l.starts_with("save") && l.ends_with(".rxdata");
}

int listSaves(const Text& folder, bool json) {
  // Names beginning with either case of the S of "Save", as the OS spells them.
  std::vector<Text> upper, lower;
  // Both readings must succeed, otherwise the whole folder is refused.
  if (!namesInFolder(folder, "S", upper) || !namesInFolder(folder, "s", lower)) {
    writeMessage(MESSAGE_FOLDER_UNREADABLE);
    return CLI_REFUSED;
  }
  std::vector<Text> names;
  // The case letter stripped by the prefix is put back, giving the full name.
  for (const Text& rest : upper) names.push_back("S" + rest);
  for (const Text& rest : lower) names.push_back("s" + rest);
  std::erase_if(names, [](const Text& name) { return !isSaveName(name); });
  std::sort(names.begin(), names.end(), [](const Text& a, const Text& b) {
    const long long na = slotNumber(a), nb = slotNumber(b);
    // Numbered saves come before unnumbered ones, and numbers compare as numbers: Save2 comes
    // before Save10, although "Save10" < "Save2" as text. Equal numbers and unnumbered names fall
    // back to the name.
    if ((na < 0) != (nb < 0)) return nb < 0;
    return na != nb ? na < nb : a < b;
  });

  // The folder is the game's: its names are read once for all its saves.
  constexpr DataFile MAP_INFOS[] = {DataFile::MapInfos};
  // A folder without saves skips reading the game data.
  const GameData game = names.empty() ? GameData{} : readGameData(folder, MAP_INFOS);
  SummaryList list{json};
  for (const Text& name : names) {
    const std::string file = textAsUtf8(name);
    // The file name is shown in the text header and stored as the "file" label in JSON.
    addSummary(list, file, summariseSaveAt(inFolder(folder, name), game), {{"file", file}});
  }
  printSummaries(list);
  return CLI_OK;
}

const Text MESSAGE_NO_SAVE_NOR_BACKUPS = "找不到这个存档，也没有它的备份";

// Also for a damaged save, and for one that is gone: its backups are its
// way back.
int showBackups(const Text& path, bool json) {
  const SaveBackups backups = listBackups(path);
  // The command is refused only when there are no backups and the save is also absent. A save that
  // exists but has no backups prints an empty list, which is an empty array in JSON.
  if (backups.entries.empty() && (backups.file.empty() || pathInfo(backups.file).kind == PathKind::None)) {
    writeMessage(MESSAGE_NO_SAVE_NOR_BACKUPS);
    return CLI_REFUSED;
  }
  SummaryList list{json};
  for (const BackupEntry& backup : backups.entries) {
    const std::string name = textAsUtf8(backup.path);
    addSummary(list, name, backup.read, {{"path", name}, {"modified", isoTimeUtc(backup.modified)}});
  }
  printSummaries(list);
  return CLI_OK;
}

// Prints the name the replaced save was kept under (nothing for a save
// that was gone).
int restore(const Text& path, const Text& backup) {
  Text keptAs;
  const RestoreResult result = restoreBackup(path, backup, keptAs);
  if (result == RestoreResult::Restored) {
    // A save that was gone leaves keptAs empty, so nothing is printed.
    if (!keptAs.empty()) writeOutput(textAsUtf8(keptAs) + "\n");
    return CLI_OK;
  }
  writeMessage(restoreRefusal(result));
  // Naming something that is not one of the save's backups counts as a usage error, and every
  // other refusal returns CLI_REFUSED.
  return result == RestoreResult::NotABackup || result == RestoreResult::NoSuchBackup ? CLI_USAGE : CLI_REFUSED;
}

}  // namespace

int runCli(const std::vector<Text>& args) {
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(usage().c_str(), stdout);
    return CLI_OK;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::puts("saveedit-cli " SAVEEDIT_VERSION_TEXT);
    return CLI_OK;
  }
  if (args.size() == 2 && args[0] == "show" && !args[1].empty()) return showMoney(args[1]);
  // JSON applies only to exactly three arguments with --json second, and then args.back() is the
  // path.
  const bool json = args.size() == 3 && args[1] == "--json";
  if ((args.size() == 2 || json) && !args.back().empty() && (args[0] == "info" || args[0] == "list")) {
    return args[0] == "info" ? showInfo(args.back(), json) : listSaves(args.back(), json);
  }
  if ((args.size() == 2 || json) && !args.back().empty() && args[0] == "backups") return showBackups(args.back(), json);
  if (args.size() == 3 && args[0] == "restore" && !args[1].empty() && !args[2].empty()) return restore(args[1], args[2]);
  // A third argument that is a plain amount takes the money path. Otherwise every argument after
  // PATH must contain '=' for setFields, so "set PATH abc" ends at the help.
  if (args.size() == 3 && args[0] == "set" && !args[1].empty() && plainAmount(args[2])) {
    return setMoney(args[1], *plainAmount(args[2]));
  }
  if (args.size() >= 3 && args[0] == "set" && !args[1].empty() &&
      std::all_of(args.begin() + 2, args.end(), [](const Text& a) { return a.find('=') != Text::npos; })) {
    return setFields(args[1], std::vector<Text>(args.begin() + 2, args.end()));
  }
  // This check comes after both set forms, and any form that is still unmatched falls through to
  // the help on stderr.
  if ((args.size() == 2 || json) && !args.back().empty() && args[0] == "fields") return listFields(args.back(), json);
  std::fputs(usage().c_str(), stderr);
  return CLI_USAGE;
}
