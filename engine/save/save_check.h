#pragma once
// Whether a file's bytes are a save of the game, said in one place: for the
// open, for the backups listed and for what a restore may put back.
#include <vector>

#include "base/byte_edits.h"
#include "base/bytes.h"
#include "save/save_model.h"
#include "save/save_summary.h"
#include "text/text.h"

// "019-Thief04" then 'i': every save of the supported game holds it.
inline const Text GAME_SIGNATURE = "30 31 39 2d 54 68 69 65 66 30 34 69";

// Whether the bytes hold GAME_SIGNATURE.
bool hasGameSignature(ByteSpan content);
// The same of `content` with the edits made (sorted, none overlapping),
// without making them.
bool hasGameSignatureAfterEdits(ByteSpan content, const std::vector<ByteEdit>& edits);

// The dumps of a save, in the order the game's scripts load them
// (Scene_Load#read_save_data): the characters, the frame count, the
// system, switches, variables, self switches, screen, actors, party, troop,
// map and player.
constexpr std::int32_t SAVE_DUMPS = 12;

// A save the game loads and this tool opens: the SAVE_DUMPS dumps the game
// reads, each read to its end without damage (a save cut short at the end
// of a dump, or a dump that ends where the bytes after it begin no dump,
// reads well as far as it goes, but the game's next load fails: Damaged),
// the game's signature, and the party's money a Fixnum standing alone.
// What follows the last dump the game reads is not its concern (a dump
// that begins there and breaks off is still damage). Read, with the
// summary, when it is; else NotSave or Damaged. The open, the listing, a
// backup listed and what a restore may put back all ask this.
SaveSummaryResult checkSave(ByteSpan content);
// checkSave without the money's own test: what a save the game loads
// holds, shown for a save whose money this tool may not edit too (info,
// the saves of a folder, the preview).
SaveSummaryResult checkSummary(ByteSpan content);
// checkSave in the model's walk, which keeps the fields named in `only`
// (sorted; none: every field): the model's `summary` is checkSave's result.
SaveModel checkSaveModel(ByteSpan content, const std::vector<FieldKey>* only = nullptr);
// checkSave in a listing's walk (listSaveFields): the listing's model's
// `summary` is checkSave's result.
SaveListing checkSaveListing(ByteSpan content, const std::vector<FieldKey>& only);

// Why a file is no save of the game, in one line: for NotSave, Damaged and
// Unreadable.
const Text& whyNoSave(SaveReading reading);
