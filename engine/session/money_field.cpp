#include "session/money_field.h"

#include "save/change_plan.h"
#include "session/save_edits.h"
#include "session/save_session.h"

void onSaveChanges(SaveEditorState& state, const EditorView& view) {
  if (!state.stored.saveFile) return static_cast<void>(saveMoney(state, view, std::nullopt));
  const Text typed = view.moneyText();
  const std::optional<std::int64_t> amount = amountInBox(typed);
  if (!amount || *amount > MAX_AMOUNT) return view.showMessage(amountRefusal(typed), MessageIcon::Error);
  saveMoney(state, view, amount);
}

bool saveMoney(SaveEditorState& state, const EditorView& view, std::optional<std::int64_t> amount) {
  if (!state.stored.saveFile || !amount) {
    view.showMessage(MESSAGE_AMOUNT_REFUSED, MessageIcon::Error);
    view.setSaveEnabled(static_cast<bool>(state.stored.saveFile));
    return false;
  }
  if (*amount < 0 || *amount > MAX_AMOUNT) {
    view.showMessage(amountRefusal(std::to_string(*amount)), MessageIcon::Error);
    return false;
  }
  view.setSaveEnabled(false);
  const std::vector<FieldChange> change{{MONEY_FIELDS.front(), {ValueType::Integer, *amount, false}}};
  const ChangePlan plan = planChanges(state.edits.model, change, GameLimits{}, MarshalLongForm::Counted);
  if (plan.refusal != PlanRefusal::None || plan.edits.size() != 1) {
    view.showMessage(amountRefusal(std::to_string(*amount)), MessageIcon::Error);
    view.setSaveEnabled(true);
    return false;
  }
  const bool written = saveEdits(state, view, plan.edits);
  if (written && state.edits.allFields) {
    readSaveAgain(state);
  } else if (written) {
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
  view.setSaveEnabled(static_cast<bool>(state.stored.saveFile));
  return written;
}
