#pragma once
// The party's money written by the save-changes command through the change
// set, as every field is written.
#include <cstdint>
#include <optional>

#include "session/editor_state.h"
#include "session/editor_view.h"
#include "session/money_box.h"
#include "text/text.h"

// Said when there is no save to write the money into.
inline const Text MESSAGE_AMOUNT_REFUSED =
    "哎呀，出错了：\r\n1、您没有打开要修改的存档。\r\n2、您输入的数值超出范围了。";

// The save-changes command (the "保存修改" button): the box's whole text as
// an amount of 0 to MAX_AMOUNT, or a refusal that names it; nothing is
// written then, and the save and every change not yet saved stay.
void onSaveChanges(SaveEditorState& state, const EditorView& view);

// The money set to `amount` (none: nothing was given) through the change
// set, in the long form the box has always written (01 05 for 5: see
// README). The file ends either as it was or with the new field, whenever
// the program stops; a file that another program changed since it was read
// is not written at all (saveEdits: the window is offered to read it
// again). A refusal closes nothing. The model follows the write: a model of
// the money alone takes the new field where the old one began, without a
// walk; one of every field is read again in one walk (every later field
// moves with the money's size). True when written.
bool saveMoney(SaveEditorState& state, const EditorView& view, std::optional<std::int64_t> amount);
