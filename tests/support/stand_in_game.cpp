/*
 * Puts a copy of the built idle_program in a folder under the game's program name and starts it;
 * end() kills the process and waits for it.
 */
#include "stand_in_game.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

StandInGame::StandInGame(const fs::path& folder) {
#ifdef _WIN32
  program = folder / "Game.exe";
#else
  program = folder / "Game";
#endif
  fs::copy_file(builtProgram("idle_program"), program, fs::copy_options::overwrite_existing);
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
  running = startProgram(program, {});
}

void StandInGame::end() {
  // Nothing to end if it never started.
  if (running.process == 0) return;
#ifdef _WIN32
  TerminateProcess(reinterpret_cast<HANDLE>(running.process), 0);
#else
  ::kill(static_cast<pid_t>(running.process), SIGKILL);
#endif
  finishProgram(running);
}
