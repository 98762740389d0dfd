#pragma once
// An EditorView for tests: plays the window's controls with plain fields and
// records every message the engine shows.
#include <optional>
#include <vector>

#include "session/editor_view.h"

struct ShownMessage {
  Text text;
  MessageIcon icon;
  friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

struct RecordingView {
  std::optional<Text> pathToChoose;  // what the open dialog answers; nothing is Cancel
  Text moneyText;
  bool saveEnabled = false;
  std::vector<ShownMessage> messages;
  // The answer to every question (是: true), which is recorded with the
  // messages; none: a front end that asks nothing, as the command line.
  std::optional<bool> answer;

  EditorView view();
};
