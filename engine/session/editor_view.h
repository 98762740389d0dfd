#pragma once
// What the engine asks of a front end: the window, the command-line tool and
// the tests each fill in these operations (askYesNo may be left empty). The
// engine reaches nothing else outside itself.
#include <functional>
#include <optional>

#include "text/text.h"

enum class MessageIcon { Error = 16, Information = 64 };  // MB_ICONERROR, MB_ICONINFORMATION

struct EditorView {
  // The chosen file's full path, or nothing when the user cancels.
  std::function<std::optional<Text>()> askOpenPath;
  // The money edit box's text, unchanged.
  std::function<Text()> moneyText;
  std::function<void(const Text&)> setMoneyText;
  std::function<void(bool)> setSaveEnabled;
  // A modal message; returns when it has been closed.
  std::function<void(const Text&, MessageIcon)> showMessage;
  // A modal question with 是 and 否; true for 是. Empty in a front end that
  // asks nothing (the command line): the engine then only tells.
  std::function<bool(const Text&, MessageIcon)> askYesNo;
  // The line after the notice of a backup made at `backupPath`: the way
  // back in this front end. Empty: the window's menu.
  std::function<Text(const Text& backupPath)> restoreHint;
};

// The title of every message box.
inline const Text MESSAGE_TITLE = "青柚工坊";
