#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "text/utf8_text.h"

namespace {

// What the argument at `i` (1 the command) is, for the message that refuses
// it: by its place after the command, options aside.
const char* argumentRole(int argc, char** argv, int i) {
  const std::string command = argc > 1 ? argv[1] : "";
  int place = 0;  // among the arguments after the command
  for (int k = 2; k <= i; ++k) {
    if (std::string(argv[k]) != "--json") ++place;
  }
  if (i == 1) return "the command";
  if (std::string(argv[i]) == "--json") return "an option";
  if (place == 1) return command == "list" ? "the folder" : "the save's path";
  if (command == "set") return "a change (an amount or FIELD=VALUE)";
  if (command == "restore") return "the backup";
  return "an argument";
}

}  // namespace

int main(int argc, char** argv) {
  // Standard input, output and error are open: otherwise the save, opened
  // later, would get one of their numbers and the messages would be written
  // into it.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) return CLI_REFUSED;
  }
  // A write past the file-size limit (ulimit -f) then fails like any other
  // failed write, and the save is left as it was, instead of ending the run
  // in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
  // The terminal's UTF-8 as engine text. An argument that is not UTF-8 (a
  // folder named in GBK, say) is refused: read as another encoding it could
  // name another file.
  std::vector<Text> args;
  for (int i = 1; i < argc; ++i) {
    const auto text = utf8ToText(argv[i]);
    if (!text) {
      std::fprintf(stderr, "saveedit-cli: argument %d, %s, is not UTF-8 text; this tool takes UTF-8 arguments only\n", i,
                   argumentRole(argc, argv, i));
      return CLI_USAGE;
    }
    args.push_back(*text);
  }
  return runCli(args);
}
