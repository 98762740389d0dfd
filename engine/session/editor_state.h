#pragma once
// The one program-wide state record. Its save fields belong to the engine,
// its drag fields to the window.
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

  // Drag-to-move on the window body.
  std::int32_t dragging = 0;
  std::int32_t dragStartLeft = 0;
  std::int32_t dragStartTop = 0;
  std::int32_t dragStartMouseX = 0;
  std::int32_t dragStartMouseY = 0;
};

// Releases the record's texts; the save file is closed only by closeSave.
void releaseStateTexts(SaveEditorState& state);
