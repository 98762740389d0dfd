#pragma once
// The open save as the front ends hold it: read again after a write,
// the game running noted, and the save dropped again.
#include "session/editor_state.h"
#include "session/editor_view.h"
#include "text/text.h"

// After a write: the model read again from the kept bytes in one walk at
// the scope it has (the changes asked kept where they still change
// something), and the summary from the same walk (the map's name and the
// file's time kept: no field edit moves the party to another map).
void readSaveAgain(SaveEditorState& state);

// Drops the open save and resets the money controls; the button ends
// disabled, with nothing to save. The paths stay: the save last chosen (`stored.namedPath`) is the
// one a front end offers again.
void closeSave(SaveEditorState& state, const EditorView& view);

// Looks again whether the game runs for the open save, into
// `state.gameRunning`; false with no save open.
void noteGameRunning(SaveEditorState& state);

// What a front end shows about it for the open save: MESSAGE_GAME_RUNNING,
// or empty.
Text gameRunningNotice(const SaveEditorState& state);
