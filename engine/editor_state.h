#pragma once
// The one program-wide state record. Its save fields belong to the engine,
// its drag fields to the window.
#include <cstdint>

#include "base/bytes.h"
#include "files/save_file.h"
#include "save_summary.h"
#include "text/text.h"

struct SaveEditorState {
  // The open save.
  Text savePath;            // full path chosen in the open dialog (or its VirtualStore copy)
  Text filePath;            // where that file lives, links resolved: temporary files and backups go beside it
  SaveFile saveFile;        // none when no save is open; read-only until a save writes
  FileIdentity saveIdentity;  // the file and its state when last read or written here
  std::int64_t fieldOffset = 0;  // offset of the money field's header byte
  std::int32_t headerByte = 0;
  std::int64_t valueOffset = 0;  // offset of the first value byte, for headers 0 to 4
  std::int32_t moneyValue = 0;
  // The save's bytes as this program last read or wrote them: a save first
  // checks that the file still holds them, and the backup is written from them.
  FileBytes saveContent;
  // What the open save holds, for the window's summary.
  SaveSummary summary;
  // A refused save whose way back the player asked for: the path chosen.
  // The front end takes it and offers that save's backups.
  Text restoreAsked;
  // The save as the player named it (savePath may be its VirtualStore copy):
  // the game is the program in its folder.
  Text namedPath;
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
