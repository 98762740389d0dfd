#pragma once
// The open save as the front ends hold it: its writes told to the player,
// the game running noted, and the save dropped again.
#include <vector>

#include "save/byte_edits.h"
#include "session/editor_state.h"
#include "session/editor_view.h"
#include "text/text.h"

// Writes the edits to the open save (writeEdits), then tells the player:
// the backup notices, and on a refusal or failure its message. Nothing is
// closed or dropped then; where another program wrote the file meanwhile, a
// front end that asks offers to read it anew with the changes kept on it
// (readSaveAnew). True when written; the kept bytes are then the file's.
bool saveEdits(SaveEditorState& state, const EditorView& view, const std::vector<ByteEdit>& edits);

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
