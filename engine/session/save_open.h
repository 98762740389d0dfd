#pragma once
// Opening a save: the file the game uses, read whole and checked to be a
// save the game loads, its summary, and the party's money found and shown;
// what a refused open says, and the way back it offers. The other end of
// the session, closeSave, is in save_session.h, below the write, which
// closes a save it cannot write.
#include "session/editor_state.h"
#include "session/editor_view.h"
#include "session/outcome_texts.h"
#include "save/save_check.h"
#include "session/save_session.h"
#include "store/save_read.h"
#include "text/text.h"

inline const Text MESSAGE_UNRECOGNISED_SAVE = whyNoSave(SaveReading::NotSave);
inline const Text MESSAGE_UNRECOGNISED_VALUE = "无法识别的存档！";
// Said when the file opened is not the one chosen: its VirtualStore copy.
inline const Text MESSAGE_OPENED_STORE_COPY = "打开的是游戏实际使用的存档（VirtualStore 中的副本）：\r\n";
inline const Text MESSAGE_SAVE_DAMAGED = whyNoSave(SaveReading::Damaged) + "，不能修改！";

// The open-save command (the "打开存档" button). A save refused for what it holds (damaged, cut
// short, gone, no save) that has backups is offered its way back when the
// view can ask (askYesNo); a yes leaves its path in `state.restoreAsked`.
// Nothing changes when no path is given (the dialog cancelled); the save
// open, if any, is closed once one is.
void onOpenSave(SaveEditorState& state, const EditorView& view);

// The open save read anew from its file (another program wrote it): the
// model, the summary and the box's amount as the file now is, with every
// change asked kept on it where the save still takes it (those it no
// longer takes named in a message and dropped) and an amount typed in the
// box kept there. Where the file cannot be read as a save now, everything
// stays as it was, and the message says why.
void readSaveAnew(SaveEditorState& state, const EditorView& view);
