#pragma once
// Reading a save: the file the game uses for the path chosen, opened to
// read, and its bytes read whole.
#include "files/save_file.h"
#include "store/stored_save.h"
#include "text/text.h"

// The file the game uses for the chosen path (save_location.h), opened to
// read, or why it could not be; `save.savePath` and `save.filePath` name it.
// Opening never makes a VirtualStore copy; the first change does
// (save_write.cpp).
FileResult<SaveFile> openSaveAsTheGameSeesIt(StoredSave& save, const Text& chosen);

// The whole save, read once through the open handle and kept in
// `save.saveContent`.
FileStatus readSaveContent(StoredSave& save);
