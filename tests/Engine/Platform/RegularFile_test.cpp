// Opening a file to write from its start: what stands at the name and is not this process's own regular file
// (a link, a file with other names, a file another holder writes) is refused and keeps every byte; the holder's
// lock stays with the holder, not with a program it starts, and ends when the holder lets it go.

#include "Engine/Platform/RegularFile.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Engine/Platform/DetachedProcess.h"
#include "Support/CaseNames.h"
#include "Support/Launcher.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

const std::string kNotes = "notes the user keeps\n";

void close_held(const HeldFile& held) {
    if (held.fd >= 0) {
        close(held.fd);
    }
    if (held.lock >= 0) {
        close(held.lock);
    }
}

void write_text(int fd, const std::string& text) {
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

struct WriteTargetCase {
    const char* what;
    std::function<void(const fs::path& dir)> prepare; // makes "log" in `dir`, beside "notes.txt"
    std::string reason;                               // empty: opened
    std::function<bool(const fs::path& dir)> holds;   // what `dir` holds after the open
};

void PrintTo(const WriteTargetCase& c, std::ostream* os) { *os << c.what; }

class WriteTarget : public ::testing::TestWithParam<WriteTargetCase> {};

TEST_P(WriteTarget, IsOpenedEmptiedOrRefusedWithEveryByteKept) {
    TempDir dir;
    std::ofstream(dir.path() / "notes.txt", std::ios::binary) << kNotes;
    GetParam().prepare(dir.path());
    const HeldFile held = open_regular_file_to_write(dir.path() / "log");
    EXPECT_EQ(held.reason, GetParam().reason);
    if (GetParam().reason.empty()) {
        ASSERT_GE(held.fd, 0);
        EXPECT_GE(held.lock, 0) << "a local disk keeps locks";
        write_text(held.fd, "first line\n");
        EXPECT_EQ(read_file(dir.path() / "log"), "first line\n") << "written from its start";
    } else {
        EXPECT_EQ(held.fd, -1);
        EXPECT_EQ(held.lock, -1);
    }
    close_held(held);
    EXPECT_EQ(read_file(dir.path() / "notes.txt"), kNotes) << "the user's file keeps its bytes";
    EXPECT_TRUE(GetParam().holds(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteTarget,
    ::testing::Values(
        WriteTargetCase{"missing file is made", [](const fs::path&) {}, "",
                        [](const fs::path& dir) { return fs::is_regular_file(fs::symlink_status(dir / "log")); }},
        WriteTargetCase{"file of its own is emptied",
                        [](const fs::path& dir) { std::ofstream(dir / "log") << "an older run's lines\n"; }, "",
                        [](const fs::path& dir) { return fs::hard_link_count(dir / "log") == 1; }},
        WriteTargetCase{
            "symbolic link to a file", [](const fs::path& dir) { fs::create_symlink("notes.txt", dir / "log"); },
            "A symbolic link, which is not followed", [](const fs::path& dir) { return fs::is_symlink(dir / "log"); }},
        WriteTargetCase{"dangling symbolic link",
                        [](const fs::path& dir) { fs::create_symlink("missing.txt", dir / "log"); },
                        "A symbolic link, which is not followed",
                        [](const fs::path& dir) {
                            return fs::is_symlink(dir / "log") && !fs::exists(fs::symlink_status(dir / "missing.txt"));
                        }},
        WriteTargetCase{"hard link", [](const fs::path& dir) { fs::create_hard_link(dir / "notes.txt", dir / "log"); },
                        "A file with 2 names (hard links), which is not emptied",
                        [](const fs::path& dir) { return read_file(dir / "log") == kNotes; }},
        WriteTargetCase{"file with three names",
                        [](const fs::path& dir) {
                            fs::create_hard_link(dir / "notes.txt", dir / "log");
                            fs::create_hard_link(dir / "notes.txt", dir / "copy.txt");
                        },
                        "A file with 3 names (hard links), which is not emptied",
                        [](const fs::path& dir) { return read_file(dir / "copy.txt") == kNotes; }}),
    NameByWhat{});

// While one holder writes the file, a second open is refused and the first's lines stay whole; once the holder
// lets go, the file can be taken again.
TEST(HeldFile, SecondWriterIsRefusedUntilTheHolderLetsGo) {
    TempDir dir;
    const fs::path log = dir.path() / "log";
    const HeldFile first = open_regular_file_to_write(log);
    ASSERT_GE(first.fd, 0) << first.reason;
    write_text(first.fd, "first holder's line\n");

    const HeldFile second = open_regular_file_to_write(log);
    EXPECT_EQ(second.fd, -1);
    EXPECT_EQ(second.reason, "In use by another process");
    close_held(second);
    write_text(first.fd, "and its next\n");
    EXPECT_EQ(read_file(log), "first holder's line\nand its next\n");

    close_held(first);
    const HeldFile third = open_regular_file_to_write(log);
    EXPECT_GE(third.fd, 0) << third.reason;
    EXPECT_EQ(read_file(log), "") << "a file nobody holds is emptied for its new writer";
    close_held(third);
}

// A program the game starts (the feedback link's opener, which may stay open as a browser long after the game)
// inherits every descriptor not closed on exec. Such a program must not keep the file held once the game ends.
TEST(HeldFile, ProgramStartedWhileHeldDoesNotKeepTheFile) {
    TempDir dir;
    const fs::path log = dir.path() / "log";
    const HeldFile held = open_regular_file_to_write(log);
    ASSERT_GE(held.fd, 0) << held.reason;
    // As standard output is: a copy of the written descriptor that is not closed on exec.
    const int output = dup(held.fd);
    ASSERT_GE(output, 0);
    // Returns once the program runs: the exec closes the pipe it reports a failure through.
    const Result started = launch_detached({"sleep", "4"});
    ASSERT_FALSE(started.failed) << started.message;
    close(output);
    close_held(held);

    const HeldFile next = open_regular_file_to_write(log);
    EXPECT_GE(next.fd, 0) << next.reason << ": the started program keeps the file held";
    close_held(next);
}

} // namespace
