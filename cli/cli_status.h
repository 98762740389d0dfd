#pragma once
// What saveedit-cli's exit code says: done, refused (nothing written), or
// a command line it does not understand.
enum CliStatus { CLI_OK = 0, CLI_REFUSED = 1, CLI_USAGE = 2 };
