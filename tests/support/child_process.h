// Running part of a test in a forked child (to change its user or limits without touching
// the test process) and getting back the text it reports.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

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

}  // namespace mireldon::test
