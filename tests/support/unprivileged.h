#pragma once
// Runs part of a test as a user without special rights, so that read-only
// files and folders refuse writes even when the tests run as root. POSIX only.
#include <functional>

#include "test_files.h"

// Runs `body` in a child process, as the user "nobody" when this process is
// root (else as this user); a GoogleTest failure in the child fails the test.
void inUnprivilegedChild(const std::function<void()>& body);

// Hands the file or folder to the user that inUnprivilegedChild runs as.
void giveToUnprivileged(const fs::path& path);
