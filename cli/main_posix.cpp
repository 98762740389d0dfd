#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "cli_commands.h"
#include "text/utf8_text.h"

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
      std::fprintf(stderr, "saveedit-cli: argument %d is not UTF-8 text; this tool takes UTF-8 paths only\n", i);
      return CLI_USAGE;
    }
    args.push_back(*text);
  }
  return runCli(args);
}
