/*
 * Forks a child that drops root to nobody before running a test body, and reports the child's
 * GoogleTest result through its exit status.
 */
#include "unprivileged.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uid_t NOBODY = 65534;
}

void inUnprivilegedChild(const std::function<void()>& body) {
  // Flushes buffered output so the child does not print it a second time.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(3);
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's checks failed (status " << status << ")";
}

void giveToUnprivileged(const fs::path& path) {
  if (geteuid() != 0) return;
  ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
}
