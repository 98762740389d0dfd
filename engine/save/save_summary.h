#pragma once
// What a save holds that tells it from the player's other saves, read from
// its Marshal dumps in one walk: the party's money (and where its field
// lies), play time, save count, steps, the party, the map. A field that is
// not there is missing (nullopt), never guessed.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"

// The game writes 40 frames a second.
constexpr std::int64_t FRAMES_PER_SECOND = 40;

// A party is shown up to 64 members, a name up to 256 bytes (no game has
// more; a hostile save gets no more memory for them): the summary and the
// model cut names alike.
constexpr std::size_t MAX_NAME_BYTES = 256;
inline ByteSpan cutName(ByteSpan bytes) { return bytes.first(std::min(bytes.size(), MAX_NAME_BYTES)); }

struct PartyMember {
  std::optional<std::string> name;  // UTF-8, invalid sequences made U+FFFD
  std::optional<std::int64_t> level;
};

struct SaveSummary {
  std::optional<std::int64_t> money;             // Game_Party @gold
  std::optional<std::int64_t> playTimeSeconds;   // the frame count (second dump) / 40
  std::optional<std::int64_t> saveCount;         // Game_System @save_count
  std::optional<std::int64_t> steps;             // Game_Party @steps
  std::optional<std::vector<PartyMember>> party; // Game_Party @actors
  std::optional<std::int64_t> mapId;             // Game_Map @map_id
  std::optional<std::string> mapName;            // from Data/MapInfos.rxdata, UTF-8
  std::optional<std::int64_t> modified;          // the file's last write, seconds since 1970
  // The party's @gold as Marshal wrote it: the offset of its Fixnum's type
  // byte 'i' (the field's header byte follows), or -1 when the party's last
  // @gold (the one Ruby keeps) is no Fixnum standing alone, or when more
  // than one dump is a Game_Party.
  std::int64_t moneyFixnumAt = -1;
};

enum class SaveReading {
  Read,     // dumps read; the summary holds what they have
  NotSave,  // no Marshal dump at the start of the file
  Damaged,  // a dump begins but is cut short or damaged: the game could not load it
  Unreadable,  // the file could not be opened or read
};

struct SaveSummaryResult {
  SaveReading reading = SaveReading::NotSave;
  SaveSummary summary;
  std::int64_t errorOffset = -1;  // Damaged: where it went wrong
  std::int32_t dumps = 0;         // dumps read whole
  std::int64_t end = 0;           // where the last whole one ends
};
