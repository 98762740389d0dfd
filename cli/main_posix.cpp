#include <csignal>

#include "cli_commands.h"
#include "utf8_text.h"

int main(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) then fails like any other
  // failed write, and the save is left as it was, instead of ending the run
  // in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
  // The terminal's UTF-8 as engine text; an argument that is not UTF-8 passes
  // as its bytes (as a path, it then names no file).
  std::vector<Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8ToText(argv[i]).value_or(Text(argv[i])));
  return runCli(args);
}
