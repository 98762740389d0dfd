#pragma once
// The open save as a front end holds it between commands: the file, where
// the money lies in it, its summary, and what the front end is to tell.
#include <cstdint>

#include "base/bytes.h"
#include "save/save_model.h"
#include "save/save_summary.h"
#include "store/stored_save.h"
#include "text/text.h"

struct SaveEditorState {
  // The open save: its file, identity and kept bytes.
  StoredSave stored;
  // The open save's model as the money box needs it: its gold field, where
  // it lies and what it holds (the window of more changes reads its own).
  SaveModel model;
  // What the open save holds, for the window's summary.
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
