#include "cli_commands.h"
#include "utf8_text.h"

int main(int argc, char** argv) {
  // The terminal's UTF-8 as engine text; an argument that is not UTF-8 passes
  // as its bytes (as a path, it then names no file).
  std::vector<Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8ToText(argv[i]).value_or(Text(argv[i])));
  return runCli(args);
}
