// Running part of a test in a forked child (to change its user or limits without touching
// the test process) and getting back the text it reports.
#pragma once
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mireldon::test {

// The child's exit status when it could not set itself up (the caller then skips).
inline constexpr int child_cannot_set_up = 3;

// Runs `body` in a child process and returns the text it returned; nullopt when the child
// exited with child_cannot_set_up. A child killed by a signal returns "killed by signal N".
inline std::optional<std::string> run_in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string text = body();
        ssize_t n = ::write(fds[1], text.data(), text.size());
        ::_exit(n == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == child_cannot_set_up) return std::nullopt;
    return got;
}

// The user a root test runs a child as, and that user's group.
inline constexpr uid_t nobody = 65534;
inline constexpr gid_t other_group = 65534;

// Runs `body` in a child process as the user nobody, with the extra groups given; what it
// returns comes back as the text. nullopt when this process may not become that user.
inline std::optional<std::string> as_other_user(const std::function<std::string()>& body,
                                                std::vector<gid_t> groups = {}) {
    if (::geteuid() != 0) return std::nullopt;
    return run_in_child([&] {
        if (::setgroups(groups.size(), groups.data()) != 0 ||
            ::setresgid(other_group, other_group, other_group) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(child_cannot_set_up);
        return body();
    });
}

}  // namespace mireldon::test
