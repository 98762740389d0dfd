/*
 * Builds an EditorView whose callbacks capture this and read or write its fields, so the
 * RecordingView must outlive the view; askYesNo is set only when answer holds a value.
 */
#include "recording_view.h"

EditorView RecordingView::view() {
  EditorView v;
  v.askOpenPath = [this] { return pathToChoose; };
  v.moneyText = [this] { return moneyText; };
  v.setMoneyText = [this](const Text& text) { moneyText = text; };
  v.setSaveEnabled = [this](bool enabled) { saveEnabled = enabled; };
  v.showMessage = [this](const Text& text, MessageIcon icon) { messages.push_back({text, icon}); };
  if (answer) {
    v.askYesNo = [this](const Text& text, MessageIcon icon) {
      messages.push_back({text, icon});
      return *answer;
    };
  }
  return v;
}
