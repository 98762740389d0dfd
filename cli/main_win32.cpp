/*
 * Passes the wide arguments, program name dropped, as Text to runCli.
 */
#include <windows.h>

#include "cli_commands.h"
#include "text/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(wideToText(argv[i]));
  return runCli(args);
}
