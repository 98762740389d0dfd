#pragma once
// The 魔币 box: the party's money shown from the model's gold field, and
// the box's text read back as an amount (its whole text, nothing less).

#include <cstdint>
#include <optional>

#include "save/save_model.h"
#include "session/editor_state.h"
#include "session/editor_view.h"
#include "text/text.h"

constexpr std::int32_t MAX_AMOUNT = MAX_GOLD;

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
