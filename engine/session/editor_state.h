#pragma once
// The open save as a front end holds it between commands: the file, its
// one model with the changes asked on it, its summary, and what the front
// end is to tell.
#include <cstdint>

#include "base/bytes.h"
#include "save/save_summary.h"
#include "session/field_edits.h"
#include "store/stored_save.h"
#include "text/text.h"

struct SaveEditorState {
  // The open save: its file, identity and kept bytes.
  StoredSave stored;
  // The open save's one model, which the money box and the window of more
  // changes both use, and the changes asked on it not yet saved: read at the
  // open with the money's field alone, in full while the window of more
  // changes is open (all_fields.h), read again after each write.
  FieldEdits edits;
  // What the open save holds, for the window's summary: the model's, with
  // the map's name and the file's time.
  SaveSummary summary;
  // A refused save whose way back the player asked for: the path chosen.
  // The front end takes it and offers that save's backups.
  Text restoreAsked;
  // The open save was written since it was opened: the front ends say so.
  bool savedSinceOpen = false;
  // A program of the save's folder (the game) ran when the save was last
  // opened or written: it may write its own save over the change
  // (game_running.h).
  bool gameRunning = false;
};

// Releases the record's texts; the save file is closed only by closeSave.
void releaseStateTexts(SaveEditorState& state);
