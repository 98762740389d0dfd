#pragma once
// A write of the open save as the front ends ask it: the bytes written,
// then what the player is told of it.

#include <vector>

#include "base/byte_edits.h"
#include "session/editor_state.h"
#include "session/editor_view.h"

// Writes the edits to the open save (writeEdits), then tells the player:
// the backup notices, and on a refusal or failure its message. Nothing is
// closed or dropped then; where another program wrote the file meanwhile, a
// front end that asks offers to read it anew with the changes kept on it
// (readSaveAnew). True when written; the kept bytes are then the file's.
bool saveEdits(SaveEditorState& state, const EditorView& view, const std::vector<ByteEdit>& edits);
