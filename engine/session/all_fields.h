#pragma once
// Every field of the open save, as the window of more changes edits it
// through the session: the session's one model read in full when the window
// opens, the changes asked written in one write, and the model back to the
// money's field alone when the window closes.
#include "game/game_data.h"
#include "session/editor_state.h"
#include "session/editor_view.h"

// The open save's model read in full, with the game's names in `game`, in
// one walk of the kept bytes; nothing when it holds every field already or
// no save is open.
void openAllFields(SaveEditorState& state, GameData game);

// The model back to the money's field alone (keepMoneyOnly): the window of
// more changes closed, its changes settled.
void closeAllFields(SaveEditorState& state);

// Writes every change asked in one write, as a save of the money is written
// (the lock, the check that the file is the one read, the day's backup and
// its notice, the messages), then reads the kept bytes again in one walk:
// the model, the summary and the money shown, unless the box holds an
// amount typed and not saved; what the change set told besides in
// `savedNotes`. False when it was not written: the save and the changes
// asked stay.
bool saveFieldEdits(SaveEditorState& state, const EditorView& view);
