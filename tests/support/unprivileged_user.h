#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace test_support {

// A permission rule holds only for a user whom the system does not let
// override permissions. The suite often runs as root, who may override
// them all: a permission test then runs its checks in a child process as
// `nobody`, so that it checks the rule whoever runs the suite and never
// skips.
struct UnprivilegedUser {
  uid_t uid;
  gid_t gid;
};

// This user, or `nobody` (and its group) when this user is root.
inline UnprivilegedUser unprivilegedUser() {
  if (::geteuid() != 0) return {::geteuid(), ::getegid()};
  constexpr uid_t kNobody = 65534;  // Debian's, when the name is missing
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr ? UnprivilegedUser{nobody->pw_uid, nobody->pw_gid}
                           : UnprivilegedUser{kNobody, kNobody};
}

// Gives a file or folder the test made to the unprivileged user, so that
// the child may use it as its owner would; true when it has it.
inline bool handToUnprivilegedUser(const std::string& path) {
  const UnprivilegedUser user = unprivilegedUser();
  return ::geteuid() != 0 || ::chown(path.c_str(), user.uid, user.gid) == 0;
}

// Makes this process the unprivileged user (nothing to do unless it is
// root); false when the user could not be taken.
inline bool becomeUnprivilegedUser() {
  if (::geteuid() != 0) return true;
  const UnprivilegedUser user = unprivilegedUser();
  return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
}

// Runs `checks` (GoogleTest assertions) in a child process as the
// unprivileged user and answers the child's exit status: 0 when every
// check held, 1 when one failed (the child prints which), 2 when the user
// could not be taken, -1 when the child did not end normally.
inline int runAsUnprivilegedUser(const std::function<void()>& checks) {
  // Nothing buffered before the fork is printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!becomeUnprivilegedUser()) ::_exit(2);
    // Nothing may leave the child but its status: an exception would go
    // on to run the rest of the tests in it.
    try {
      checks();
    } catch (...) {
      ADD_FAILURE() << "an exception left the checks";
    }
    const int status = ::testing::Test::HasFailure() ? 1 : 0;
    std::fflush(nullptr);  // the failures it printed
    ::_exit(status);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace test_support
