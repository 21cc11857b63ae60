#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "Engine/Platform/DetachedProcess.h"
#include "Engine/Platform/RegularFile.h"
#include "Support/Launcher.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

// The real launcher with a program that does not exist: the failure comes back as a result, and the child
// process in between is reaped.
TEST(DetachedProcess, MissingProgramIsReportedAndLeavesNoChild) {
    for (const char* program : {"/nonexistent/pellmar-no-such-opener", "pellmar-no-such-opener"}) {
        const Result result = launch_detached({program, "https://example.org/"});
        EXPECT_TRUE(result.failed) << program;
        EXPECT_NE(result.message.find("No such file"), std::string::npos) << result.message;
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child left behind";
        EXPECT_EQ(errno, ECHILD);
    }
    EXPECT_TRUE(launch_detached({}).failed);
}

TEST(DetachedProcess, ProgramThatExistsStartsWithoutWaitingOnIt) {
    const Result result = launch_detached({"true"});
    EXPECT_FALSE(result.failed) << result.message;
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "only the adopted grandchild runs it";
    EXPECT_EQ(errno, ECHILD);
}

// A program started by a game whose standard output and error are its log (as the launcher makes them) and that
// outlives it: the next game in the folder empties the log and writes its own lines, then the program writes to
// its output and error. The log keeps the later game's lines alone, and the program's streams are /dev/null.
TEST(DetachedProcess, StartedProgramNeverWritesIntoTheGamesLog) {
    TempDir dir;
    const fs::path log = dir.path() / "game.log";
    // Waits (at most 10 s) for the later game's go-ahead, writes to both streams, then says where its three
    // standard streams lead.
    const std::string script = "i=0; while [ ! -e \"$1/go\" ] && [ $i -lt 400 ]; do sleep 0.025; i=$((i+1)); done\n"
                               "echo \"the started program's output\"\n"
                               "echo \"the started program's error\" >&2\n"
                               "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                               "printf '%s\\n' \"$streams\" > \"$1/streams.partial\"\n"
                               "mv \"$1/streams.partial\" \"$1/streams\"\n";
    {
        // The first game: its log on standard output and error, one open file shared by both.
        const HeldFile first = open_regular_file_to_write(log);
        ASSERT_GE(first.fd, 0) << first.reason;
        std::fflush(stdout);
        std::fflush(stderr);
        const int saved_out = dup(STDOUT_FILENO);
        const int saved_err = dup(STDERR_FILENO);
        ASSERT_GE(saved_out, 0);
        ASSERT_GE(saved_err, 0);
        dup2(first.fd, STDOUT_FILENO);
        dup2(first.fd, STDERR_FILENO);
        const std::string lines = "[Launch] the first game's lines, longer than the later game's\n";
        const ssize_t written = write(STDOUT_FILENO, lines.data(), lines.size());
        const Result started = launch_detached({"sh", "-c", script, "sh", dir.path().string()});
        // The first game ends.
        dup2(saved_out, STDOUT_FILENO);
        dup2(saved_err, STDERR_FILENO);
        close(saved_out);
        close(saved_err);
        close(first.fd);
        close(first.lock);
        ASSERT_EQ(written, static_cast<ssize_t>(lines.size()));
        ASSERT_FALSE(started.failed) << started.message;
    }
    // The later game takes the log afresh.
    const HeldFile later = open_regular_file_to_write(log);
    ASSERT_GE(later.fd, 0) << later.reason;
    const std::string later_lines = "[Launch] later\n";
    ASSERT_EQ(write(later.fd, later_lines.data(), later_lines.size()), static_cast<ssize_t>(later_lines.size()));
    std::ofstream(dir.path() / "go").put('\n');

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(dir.path() / "streams") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(dir.path() / "streams")) << "the started program ran to its end";
    EXPECT_EQ(read_file(log), later_lines) << "the later game's log holds its own lines only";
    EXPECT_EQ(read_file(dir.path() / "streams"), "/dev/null\n/dev/null\n/dev/null\n");
    close(later.fd);
    close(later.lock);
}

} // namespace
