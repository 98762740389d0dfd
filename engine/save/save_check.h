#pragma once
// Whether a file's bytes are a save of the game, said in one place: for the
// open, for the backups listed and for what a restore may put back.
#include "base/bytes.h"
#include "save/save_model.h"
#include "save/save_summary.h"
#include "text/text.h"

// "019-Thief04" then 'i': every save of the supported game holds it.
inline const Text GAME_SIGNATURE = "30 31 39 2d 54 68 69 65 66 30 34 69";

// Whether the bytes hold GAME_SIGNATURE.
bool hasGameSignature(ByteSpan content);

// A save the game loads and this tool opens: every dump read to its end
// without damage, the game's signature, and the party's money a Fixnum
// standing alone. Read, with the summary, when it is; else NotSave or
// Damaged.
SaveSummaryResult checkSave(ByteSpan content);
// checkSave in the model's walk, which keeps the fields named in `only`
// (sorted; none: every field): the model's `summary` is checkSave's result.
SaveModel checkSaveModel(ByteSpan content, const std::vector<FieldKey>* only = nullptr);
// checkSave in a listing's walk (listSaveFields): the listing's model's
// `summary` is checkSave's result.
SaveListing checkSaveListing(ByteSpan content, const std::vector<FieldKey>& only);

// The dumps of a save, in the order the game's scripts load them
// (Scene_Load#read_save_data): the characters, the frame count, the
// system, switches, variables, self switches, screen, actors, party, troop,
// map and player.
constexpr std::int32_t SAVE_DUMPS = 12;

// checkSave, and every dump the game loads is there: a save cut short at
// the end of a dump, or with something else where a dump must begin, reads
// well as far as it goes, but the game could not load it (Damaged).
SaveSummaryResult checkGameLoads(ByteSpan content);

// Why a file is no save of the game, in one line: for NotSave, Damaged and
// Unreadable.
const Text& whyNoSave(SaveReading reading);
