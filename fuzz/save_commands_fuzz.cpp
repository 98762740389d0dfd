// libFuzzer target over the open-save and save-changes commands.
//
// Input: one byte n, then n & 15 bytes of amount text, then the file's bytes.
// Bit 16 of n: another program changes the file between the open and the
// save. The file is written to a temporary path and opened through a
// scripted EditorView; an accepted save then gets the amount. Checked on
// every input: a refused load leaves the file as it was; a loaded field is
// the Game_Party's @gold (found by this fuzzer's own walk, not by the
// summary the open command uses) and shows its value; a save either changes exactly
// the money field (the rest kept, in order, moved by the change in the
// field's size) to the amount and backs up the original, or leaves the file
// as it was; a file changed meanwhile is never written nor backed up; no
// temporary file stays.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "text/codec.h"
#include "session/money_field.h"
#include "session/save_open.h"
#include "marshal/marshal_reader.h"

namespace {

std::string tempFolder;

void removeTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(tempFolder, ignored);
}

std::string tempPath() {
  static std::string path = [] {
    char folder[] = "/tmp/saveedit-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    tempFolder = folder;
    std::atexit(removeTempFolder);
    return tempFolder + "/Save1.rxdata";
  }();
  return path;
}

void writeWhole(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes data(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return data;
}

// Whether any temporary file of a save is left in the folder.
bool temporaryFileLeft() {
  DIR* dir = opendir(tempFolder.c_str());
  bool found = false;
  while (dir != nullptr && !found) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    found = std::string(entry->d_name).find(".saveedit-tmp") != std::string::npos;
  }
  if (dir != nullptr) closedir(dir);
  return found;
}

void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

struct Script {
  Text path;
  Text money;
  bool enabled = false;
};

EditorView scriptedView(Script& s) {
  EditorView view;
  view.askOpenPath = [&s]() -> std::optional<Text> { return s.path; };
  view.moneyText = [&s] { return s.money; };
  view.setMoneyText = [&s](const Text& t) { s.money = t; };
  view.setSaveEnabled = [&s](bool e) { s.enabled = e; };
  view.showMessage = [](const Text&, MessageIcon) {};
  return view;
}

// The party's money as this fuzzer finds it, apart from the summary the
// open command uses: the walk's last @gold of the one dump whose top
// object is a Game_Party, when that is a Fixnum standing alone ('i').
struct Gold {
  std::int64_t at = -1;  // its 'i'
  std::int64_t value = 0;
};

bool named(ByteSpan bytes, std::string_view text) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) == text;
}

Gold partyGold(ByteSpan file) {
  std::int32_t parties = 0, partyDump = -1, partyObject = -1;
  Gold gold;
  MarshalVisitor visitor;
  visitor.enter = [&](const MarshalPlace& place, const MarshalValue& v) {
    if (place.depth != 0 || v.kind != MarshalKind::Object || !named(v.className, "Game_Party")) return;
    if (parties++ == 0) {
      partyDump = place.dump;
      partyObject = v.object;
    }
  };
  visitor.value = [&](const MarshalPlace& place, const MarshalValue& v) {
    if (place.dump != partyDump || place.depth != 1 || place.parentObject != partyObject || !named(place.name, "@gold")) return;
    const bool plain = v.kind == MarshalKind::Fixnum && file[static_cast<std::size_t>(v.offset)] == 'i';
    gold = plain ? Gold{v.offset, v.integer} : Gold{};
  };
  const MarshalWalk walk = walkMarshal(file, visitor);
  return walk.damaged() || parties != 1 ? Gold{} : gold;
}

// The field as the writer must leave it: header n, then n bytes, as few as
// hold the amount (at least one).
Bytes expectedField(std::int32_t amount) {
  std::int32_t n = 1;
  while (n < 4 && (static_cast<std::uint32_t>(amount) >> (8 * n)) != 0) ++n;
  Bytes field{static_cast<std::uint8_t>(n)};
  for (std::int32_t i = 0; i < n; ++i) field.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(amount) >> (8 * i)));
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t amountLength = std::min<std::size_t>(data[0] & 15, size - 1);
  const bool changedOutside = (data[0] & 16) != 0;
  const Text amountText(reinterpret_cast<const char*>(data + 1), amountLength);
  const Bytes original(data + 1 + amountLength, data + size);

  const std::string path = tempPath();
  writeWhole(path, original);
  // A backup from an earlier input would keep this one from being made; the
  // backup is checked below.
  const std::string backup = path + ".BAK" + intToText(dayOfMonth());
  unlink(backup.c_str());

  Script script{path, {}};
  const EditorView view = scriptedView(script);
  SaveEditorState state;
  onOpenSave(state, view);
  check(script.enabled == static_cast<bool>(state.stored.saveFile), "the button is enabled while a save is open");
  if (!state.stored.saveFile) {
    check(readWhole(path) == original, "a refused load leaves the file unchanged");
    return 0;
  }

  const SaveField* money = moneyField(state);
  check(money != nullptr, "an open save has its money field");
  // The field after the 'i': the header byte and its value bytes.
  const auto fieldOffset = static_cast<std::size_t>(money->at) + 1;
  const auto oldExtent = static_cast<std::size_t>(money->extent) - 1;
  check(fieldOffset <= original.size(), "the field lies within the file or at its end");
  const Gold gold = partyGold(original);
  check(gold.at >= 0 && fieldOffset == static_cast<std::size_t>(gold.at) + 1, "the field is the Game_Party's @gold");
  check(money->value.integer == gold.value && textToInt(script.money) == gold.value, "the money shown is the @gold read");

  if (changedOutside) {
    // The game saves meanwhile: here, one byte more at the end.
    Bytes changed = original;
    changed.push_back(data[0]);
    writeWhole(path, changed);
    script.money = amountText;
    onSaveChanges(state, view);
    check(static_cast<bool>(state.stored.saveFile), "a save changed by another program stays open");
    check(readWhole(path) == changed, "a save changed by another program is not written");
    check(access(backup.c_str(), F_OK) != 0, "a save changed by another program is not backed up");
    check(!temporaryFileLeft(), "no temporary file stays");
    return 0;
  }

  script.money = amountText;
  onSaveChanges(state, view);
  check(script.enabled, "the save command leaves the button enabled");
  check(static_cast<bool>(state.stored.saveFile), "the save command closes nothing");
  const Bytes after = readWhole(path);
  const std::optional<std::int64_t> typed = amountInBox(amountText);
  const bool valid = typed && *typed <= MAX_AMOUNT;
  const auto amount = static_cast<std::int32_t>(valid ? *typed : -1);
  check(!temporaryFileLeft(), "no temporary file stays");
  if (!valid) {
    check(after == original, "a refused save leaves the file unchanged");
    check(access(backup.c_str(), F_OK) != 0, "a refused save makes no backup");
    return 0;
  }
  Bytes expected(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(fieldOffset));
  const Bytes field = expectedField(amount);
  expected.insert(expected.end(), field.begin(), field.end());
  const std::size_t rest = std::min(original.size(), fieldOffset + oldExtent);
  expected.insert(expected.end(), original.begin() + static_cast<std::ptrdiff_t>(rest), original.end());
  check(after == expected, "only the money field changes, to the amount");
  check(readWhole(backup) == original, "the backup holds the save as it was");

  // The field reads back as the amount.
  closeSave(state, view);
  SaveEditorState reread;
  onOpenSave(reread, view);
  if (reread.stored.saveFile) check(textToInt(script.money) == amount, "the field reads back as the amount");
  closeSave(reread, view);
  return 0;
}
