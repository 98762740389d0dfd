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

// Said when there is no save to write the money into.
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

// The amount the box's whole text is: its digits (full-width ones as their
// ASCII digits), the spaces and line breaks around them ignored; none for
// anything else ("999-9", "1,000,000", "12ab", two numbers on two lines,
// an empty box). The range is not checked here.
std::optional<std::int64_t> amountInBox(const Text& text);

// Why the box's `typed` text is not saved: the rule, and the text itself.
Text amountRefusal(const Text& typed);

// The box holds other than the money of the state's model: an amount typed
// and not saved (or a text that is no amount). False with no save open.
bool moneyTyped(const SaveEditorState& state, const EditorView& view);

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
