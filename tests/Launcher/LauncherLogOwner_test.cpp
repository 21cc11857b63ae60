// Two real games started in one folder: the one that holds "game.log" keeps it, never emptied and with its
// lines whole and in order up to its own "Exiting main", while the other says on the terminal that its log goes
// there. A game that was killed holds nothing: the next start takes the log as usual.

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Support/Launcher.h"

using namespace test_support;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

const std::string kInUseLine = "Cannot open game.log: In use by another process; the log goes to the terminal\n";

// The scene has started and frames run.
bool scene_running(const fs::path& dir) {
    return read_file(dir / "game.log").find("[Engine]  Done") != std::string::npos;
}

size_t count_of(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Every log line starts with its colour and its category ("\x1b[39m[Launch] Hi"); a line another writer wrote
// over, or one cut short, does not.
bool lines_whole(const std::string& log) {
    size_t start = 0;
    while (start < log.size()) {
        const size_t end = log.find('\n', start);
        if (end == std::string::npos || log.compare(start, 2, "\x1b[") != 0 || log.find("m[", start) > end) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool wait_for_scene(const fs::path& dir) {
    const auto deadline = std::chrono::steady_clock::now() + 60s * kSanitizerSlowdown;
    while (!scene_running(dir)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The first game, run on a thread of its own and sent SIGINT once released.
class FirstGame {
public:
    explicit FirstGame(const fs::path& dir)
        : m_thread([this, dir] {
              LaunchOptions options;
              options.env = {"SDL_VIDEODRIVER=offscreen"};
              options.timeout = 120s;
              options.interrupt_after = 1ms;
              options.ready = [this] { return m_released.load(); };
              options.while_running = [this](pid_t pid) { m_pid = pid; };
              m_result = run_launcher(dir, options);
          }) {}
    ~FirstGame() {
        if (m_thread.joinable()) {
            finish();
        }
    }
    FirstGame(const FirstGame&) = delete;
    FirstGame& operator=(const FirstGame&) = delete;

    pid_t pid() const { return m_pid; }
    LaunchResult finish() {
        m_released = true;
        m_thread.join();
        return m_result;
    }

private:
    std::atomic<bool> m_released{false};
    std::atomic<pid_t> m_pid{0};
    LaunchResult m_result;
    std::thread m_thread; // last: started once the members it uses exist
};

LaunchOptions second_game() {
    LaunchOptions options;
    options.env = {"SDL_VIDEODRIVER=offscreen"};
    options.interrupt_after = 3000ms;
    return options;
}

TEST(LauncherLogOwner, SecondGameLeavesTheFirstGamesLogWholeAndSaysWhereItsOwnGoes) {
    TempDir dir;
    fs::create_symlink(PELLMAR_ASSETS_BIN, dir.path() / "assets.bin");
    const fs::path log = dir.path() / "game.log";
    FirstGame first(dir.path());
    ASSERT_TRUE(wait_for_scene(dir.path())) << read_file(log);
    const std::string running = read_file(log);
    struct stat held {};
    ASSERT_EQ(stat(log.c_str(), &held), 0);

    // The log's size is watched while the second game starts, plays and quits: emptied for a moment is lost.
    size_t least = running.size();
    LaunchOptions options = second_game();
    options.while_running = [&](pid_t) {
        std::error_code error;
        const auto size = fs::file_size(log, error);
        least = std::min(least, error ? size_t{0} : static_cast<size_t>(size));
    };
    const LaunchResult second = run_launcher(dir.path(), options);
    const LaunchResult first_result = first.finish();

    ASSERT_FALSE(second.timed_out);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.terminal.rfind(kInUseLine, 0), 0u) << second.terminal;
    EXPECT_EQ(count_of(second.terminal, kInUseLine), 1u);
    EXPECT_EQ(count_of(second.terminal, "[Launch] Hi"), 1u) << "the second game's log is on the terminal";
    EXPECT_EQ(count_of(second.terminal, "[Launch] Exiting main"), 1u);

    ASSERT_FALSE(first_result.timed_out);
    EXPECT_EQ(first_result.exit_code, 0);
    EXPECT_EQ(first_result.terminal, "") << "the first game's lines all went to its log";
    const std::string kept = read_file(log);
    EXPECT_EQ(least, running.size()) << "the log was emptied while the first game ran";
    EXPECT_EQ(kept.compare(0, running.size(), running), 0) << kept;
    EXPECT_TRUE(lines_whole(kept)) << kept;
    EXPECT_EQ(count_of(kept, "[Launch] Hi"), 1u);
    EXPECT_EQ(count_of(kept, "[Launch] Exiting main"), 1u);
    EXPECT_TRUE(kept.size() >= 22 && kept.compare(kept.size() - 22, 22, "[Launch] Exiting main\n") == 0) << kept;
    struct stat after {};
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, held.st_ino) << "still the first game's file";
}

TEST(LauncherLogOwner, KilledGameLeavesTheLogToTheNextStart) {
    TempDir dir;
    fs::create_symlink(PELLMAR_ASSETS_BIN, dir.path() / "assets.bin");
    const fs::path log = dir.path() / "game.log";
    {
        FirstGame first(dir.path());
        ASSERT_TRUE(wait_for_scene(dir.path())) << read_file(log);
        ASSERT_GT(first.pid(), 0);
        kill(first.pid(), SIGKILL);
        EXPECT_EQ(first.finish().term_signal, SIGKILL);
    }
    ASSERT_EQ(count_of(read_file(log), "Exiting main"), 0u) << "the killed game never got there";

    const LaunchResult next = run_launcher(dir.path(), second_game());
    ASSERT_FALSE(next.timed_out);
    EXPECT_EQ(next.exit_code, 0);
    EXPECT_EQ(next.terminal.find("game.log"), std::string::npos) << next.terminal;
    const std::string written = read_file(log);
    EXPECT_EQ(written.rfind("\x1b[39m[Launch] Hi\n", 0), 0u) << written;
    EXPECT_EQ(count_of(written, "[Launch] Hi"), 1u);
    EXPECT_EQ(count_of(written, "[Launch] Exiting main"), 1u);
    EXPECT_TRUE(lines_whole(written)) << written;
}

} // namespace
