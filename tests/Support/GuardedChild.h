#pragma once
// Runs a piece of a test in a forked child with a time limit: a call that blocks for good (an open of a named
// pipe nobody reads or writes) then fails the test instead of hanging it. The child hands back text.

#include <chrono>
#include <csignal>
#include <functional>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

struct GuardedOutcome {
    bool finished = false; // false: still running at the limit, then killed
    int exit_code = -1;
    std::string report; // what `work` returned
};

inline GuardedOutcome run_guarded(const std::function<std::string()>& work,
                                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    GuardedOutcome outcome;
    int channel[2];
    if (pipe(channel) != 0) {
        return outcome;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return outcome;
    }
    if (child == 0) {
        close(channel[0]);
        const std::string report = work();
        size_t sent = 0;
        while (sent < report.size()) {
            const ssize_t n = write(channel[1], report.data() + sent, report.size() - sent);
            if (n <= 0) {
                _exit(3);
            }
            sent += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(channel[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool open = true;
    while (open) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd wait{channel[0], POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n > 0) {
            outcome.report.append(buffer, static_cast<size_t>(n));
        } else {
            open = false;
        }
    }
    close(channel[0]);
    int status = 0;
    if (open) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return outcome;
    }
    waitpid(child, &status, 0);
    outcome.finished = true;
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace test_support
