#include "session/money_field.h"

#include "save/change_plan.h"
#include "session/save_session.h"
#include "text/codec.h"

namespace {

// The box's text as it has always been read: the number its leading digits
// make ("12ab" is 12, "abc" 0), none for an empty box. Kept for the window
// as it is; every other input goes through parseWholeNumber.
std::optional<std::int64_t> leadingNumberInBox(const Text& text) {
  if (text.empty()) return std::nullopt;
  return textToInt(text);
}

constexpr std::int64_t MAX_SHOWN = 0x7FFFFFFF;  // the box's number is 32 bits

// The byte after the Fixnum's 'i' in a negative number's forms: 80 to FB
// short, FC to FF long. FB is refused too though Ruby reads it as 0 (its
// dump writes 0 as 00).
constexpr std::uint8_t MAX_ACCEPTED_HEADER = 0x7F;

}  // namespace

const SaveField* moneyField(const SaveEditorState& state) { return state.edits.model.find(MONEY_FIELDS.front()); }

bool showMoneyField(SaveEditorState& state, const EditorView& view) {
  const SaveField* gold = moneyField(state);
  if (gold == nullptr || !gold->editable || gold->value.type != ValueType::Integer || gold->extent < 2) return false;
  if (state.stored.saveContent[static_cast<std::size_t>(gold->at + 1)] > MAX_ACCEPTED_HEADER) return false;
  const std::int64_t amount = gold->value.integer;
  view.setMoneyText(intToText(static_cast<std::int32_t>(amount)));
  // Accept on the amount as the edit box now holds it.
  return amount >= 0 && amount <= MAX_SHOWN && textToInt(view.moneyText()) >= 0;
}

void onSaveChanges(SaveEditorState& state, const EditorView& view) {
  saveMoney(state, view, leadingNumberInBox(view.moneyText()));
}

void saveMoney(SaveEditorState& state, const EditorView& view, std::optional<std::int64_t> amount) {
  view.setSaveEnabled(false);
  const std::vector<FieldChange> change{{MONEY_FIELDS.front(), {ValueType::Integer, amount.value_or(-1), false}}};
  const ChangePlan plan = state.stored.saveFile && amount && *amount >= 0 && *amount <= MAX_AMOUNT
                              ? planChanges(state.edits.model, change, GameLimits{}, MarshalLongForm::Counted)
                              : ChangePlan{PlanRefusal::OutOfRange, {}, {}, {}};
  if (plan.refusal != PlanRefusal::None || plan.edits.size() != 1) {
    view.showMessage(MESSAGE_AMOUNT_REFUSED, MessageIcon::Error);
    closeSave(state, view);
    return;
  }
  if (!saveEdits(state, view, plan.edits)) return;
  if (state.edits.allFields) {
    readSaveAgain(state);
  } else {
    // The kept bytes now hold the new field where the old one began. Of a
    // model of the money alone nothing else is used: the window of more
    // changes reads every field afresh.
    for (SaveField& field : state.edits.model.fields) {
      if (field.key != MONEY_FIELDS.front()) continue;
      field.extent = static_cast<std::int64_t>(plan.edits.front().inserted.size());
      field.value = change.front().value;
    }
    state.edits.model.content = state.stored.saveContent;  // the write may have moved the kept bytes
    state.edits.model.summary.summary.money = *amount;
    state.summary.money = *amount;
  }
  view.setSaveEnabled(true);
}
