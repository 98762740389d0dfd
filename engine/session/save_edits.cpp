#include "session/save_edits.h"

#include "session/outcome_texts.h"
#include "session/save_open.h"
#include "session/save_session.h"
#include "store/save_write.h"

bool saveEdits(SaveEditorState& state, const EditorView& view, const std::vector<ByteEdit>& edits) {
  const WriteOutcome out = writeEdits(state.stored, edits);
  auto notice = [&view](const Text& made) {
    return view.restoreHint ? backupNotice(made, view.restoreHint(made)) : backupNotice(made);
  };
  if (out.result != WriteResult::Written) {
    // The save stays open, and nothing holds it between commands: the game
    // may write it meanwhile.
    releaseHandle(state.stored.saveFile);
    // Backups made before the failure are copies of the save as it still is.
    const Text refusal = writeRefusal(out.result, out.backupPath);
    Text copies;
    if (!out.openedAs.empty()) copies += BACKUP_OF_UNCHANGED_BEFORE + out.openedAs;
    if (out.backupMade) copies += BACKUP_OF_UNCHANGED_BEFORE + out.backupPath;
    // A front end that asks keeps the save and the changes for the player;
    // one that only tells (the command line) ends with the message.
    if (!view.askYesNo) {
      view.showMessage(refusal + copies, MessageIcon::Error);
    } else if (out.result == WriteResult::ChangedOutside && copies.empty()) {
      if (view.askYesNo(MESSAGE_ASK_READ_AGAIN, MessageIcon::Error)) readSaveAnew(state, view);
    } else {
      view.showMessage(refusal + copies + MESSAGE_CHANGES_KEPT, MessageIcon::Error);
    }
    return false;
  }
  // The notice comes with a change written.
  if (!out.openedAs.empty()) view.showMessage(notice(out.openedAs), MessageIcon::Information);
  if (out.backupMade) view.showMessage(notice(out.backupPath), MessageIcon::Information);
  state.savedSinceOpen = true;
  state.summary.modified = state.stored.saveIdentity.writeTime;
  noteGameRunning(state);
  return true;
}
