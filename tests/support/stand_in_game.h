#pragma once
// The game running from its folder: a copy of idle_program put into the
// folder as Game.exe (Game on Linux) and started, until end() or the end of
// the scope.
#include "run_process.h"
#include "test_files.h"

struct StandInGame {
  explicit StandInGame(const fs::path& folder);
  ~StandInGame() { end(); }
  StandInGame(const StandInGame&) = delete;
  StandInGame& operator=(const StandInGame&) = delete;

  // Ends it and waits until it has ended.
  void end();
  bool started() const { return running.process != 0; }

  fs::path program;
  RunningProgram running;
};
