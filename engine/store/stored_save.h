#pragma once
// A save on disk as a run holds it: which file the path means, the handle
// (read-only until a write), the file's identity when last read or written
// here, and the bytes it then held.
#include "base/bytes.h"
#include "files/save_file.h"
#include "text/text.h"

struct StoredSave {
  Text savePath;   // full path chosen (or its VirtualStore copy)
  Text filePath;   // where that file lives, links resolved: temporary files and backups go beside it
  // The save as the player named it (savePath may be its VirtualStore copy):
  // the game is the program in its folder.
  Text namedPath;
  SaveFile saveFile;          // none when no save is open
  FileIdentity saveIdentity;  // the file and its state when last read or written here
  // The save's bytes as this program last read or wrote them: a save first
  // checks that the file still holds them, and the backup is written from them.
  FileBytes saveContent;
};
