#include "session/all_fields.h"

#include <utility>

#include "session/money_box.h"
#include "session/outcome_texts.h"
#include "session/save_edits.h"
#include "session/save_session.h"

void openAllFields(SaveEditorState& state, GameData game) {
  if (state.edits.allFields || !state.stored.saveFile) return;
  loadFieldEdits(state.edits, state.stored.saveContent, std::move(game));
}

void closeAllFields(SaveEditorState& state) { keepMoneyOnly(state.edits); }

bool saveFieldEdits(SaveEditorState& state, const EditorView& view) {
  FieldEdits& edits = state.edits;
  edits.savedNotes.clear();
  if (edits.asked.empty()) return true;
  const ChangePlan plan = planFieldEdits(edits);
  if (plan.refusal != PlanRefusal::None) {  // checked as each was asked: not after a read of these bytes
    view.showMessage(inPlayersWords(plan.why, edits.asked) + "\r\n存档未修改！" + MESSAGE_CHANGES_KEPT, MessageIcon::Error);
    return false;
  }
  if (plan.edits.empty()) {  // nothing the save does not hold already
    discardFieldEdits(edits);
    return true;
  }
  const bool typed = moneyTyped(state, view);
  if (!saveEdits(state, view, plan.edits)) return false;
  for (const Text& note : plan.notes) edits.savedNotes.push_back(inPlayersWords(note, edits.asked));
  discardFieldEdits(edits);
  readSaveAgain(state);
  // A field added before the party's dump moves the money: the box shows it
  // as the bytes now hold it, unless it holds an amount typed.
  if (!typed) showMoneyField(state, view);
  return true;
}
