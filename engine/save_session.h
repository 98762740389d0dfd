#pragma once
// The open save as a session of the state record: the file the game uses
// for the path chosen, opened to read and read whole, and the save dropped
// again. Below the open and the write, which both end a session they
// refuse.
#include "editor_state.h"
#include "editor_view.h"
#include "files/save_file.h"
#include "text/text.h"

// Said when the save cannot be had with the access a command needs: at the
// open, at a save, at a restore.
inline const Text MESSAGE_SAVE_NOT_WRITABLE = "无法打开存档（文件只读或正被其他程序使用）！";

// The file the game uses for the chosen path (save_location.h), opened to
// read, or why it could not be; `state.savePath` and `state.filePath` name
// it. Opening never makes a VirtualStore copy; the first change does
// (save_write.cpp).
FileResult<SaveFile> openSaveAsTheGameSeesIt(SaveEditorState& state, const Text& chosen);

// The whole save, read once through the open handle and kept in
// `state.saveContent`.
FileStatus readSaveContent(SaveEditorState& state);

// Drops the open save and resets the money controls; the button always ends
// enabled.
void closeSave(SaveEditorState& state, const EditorView& view);
