#pragma once
// Whether a file's bytes are a save of the game, said in one place: for the
// open, for the backups listed and for what a restore may put back.
#include "base/bytes.h"
#include "save_summary.h"
#include "text/text.h"

// "019-Thief04" then 'i': every save of the supported game holds it.
inline const Text GAME_SIGNATURE = "30 31 39 2d 54 68 69 65 66 30 34 69";

// A save the game loads and this tool opens: every dump read to its end
// without damage, the game's signature, and the party's money a Fixnum
// standing alone. Read, with the summary, when it is; else NotSave or
// Damaged.
SaveSummaryResult checkSave(ByteSpan content);

// Why a file is no save of the game, in one line: for NotSave, Damaged and
// Unreadable.
const Text& whyNoSave(SaveReading reading);
