#pragma once
// The party's money as the 魔币 box edits it: the model's gold field, shown
// at the open and written by the save-changes command through the change
// set, as every field is written.
#include <cstdint>
#include <optional>
#include <vector>

#include "save/change_plan.h"
#include "save/save_model.h"
#include "session/editor_state.h"
#include "session/editor_view.h"
#include "text/text.h"

constexpr std::int32_t MAX_AMOUNT = MAX_GOLD;

inline const Text MESSAGE_AMOUNT_REFUSED =
    "哎呀，出错了：\r\n1、您没有打开要修改的存档。\r\n2、您输入的数值超出范围了。";

// The gold field of the state's model (the box needs the money alone of it:
// MONEY_FIELDS); none when it has none.
const SaveField* moneyField(const SaveEditorState& state);

// Shows the money of the state's model in the box, then takes it back as
// the box holds it. False when it is refused: no Fixnum standing alone, an
// amount below 0 or past 2^31 - 1 or written in a negative number's form,
// or one the box then holds as negative.
bool showMoneyField(SaveEditorState& state, const EditorView& view);

// The save-changes command (the "保存修改" button): the box's amount, read
// as the box has always read it (the number its leading digits make).
void onSaveChanges(SaveEditorState& state, const EditorView& view);

// The money set to `amount` (none: nothing was given) through the change
// set, in the long form the box has always written (01 05 for 5: see
// README). The file ends either as it was or with the new field, whenever
// the program stops; a file that another program changed since it was read
// is not written at all. A refused amount closes the save. The model
// follows the write: a model of the money alone takes the new field where
// the old one began, without a walk; one of every field is read again in
// one walk (every later field moves with the money's size).
void saveMoney(SaveEditorState& state, const EditorView& view, std::optional<std::int64_t> amount);
