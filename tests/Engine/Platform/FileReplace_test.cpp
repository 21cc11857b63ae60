// Replacing a file whole: a write that fails for real (the file-size limit, a full file system, a temporary file
// that cannot be made, a file that cannot be replaced) leaves the old file byte for byte as it was, no temporary
// file behind, and names the file that failed. Whatever is left beside the file (a named pipe, a link, a
// directory at the old temporary name) neither blocks nor redirects the write, and two writers of one file never
// mix or lose their writes. A read-only file is kept, a replaced one keeps its mode, and the temporary file of a
// save that was killed is removed by the next save, while one a live writer is writing is left to it.

#include "Engine/Platform/FileReplace.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/FileSizeLimit.h"
#include "Support/GuardedChild.h"
#include "Support/Launcher.h"
#include "Support/PartialFiles.h"
#include "Support/PrivateDisk.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

std::string pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + static_cast<char>(i % 61));
    }
    return bytes;
}

void write_plain(const fs::path& path, const std::string& bytes) { ASSERT_FALSE(replace_file(path, bytes).failed); }

// Temporary files of `file` still in its directory.
std::vector<fs::path> leftovers(const fs::path& file) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path())) {
        if (is_partial_file_of(file, entry.path())) {
            found.push_back(entry.path());
        }
    }
    return found;
}

bool is_regular(const fs::path& path) { return fs::is_regular_file(fs::symlink_status(path)); }

// The outcome of a replacement made in a guarded child, as text: "ok", or "failed <file>: <reason>".
std::string replace_guarded(const fs::path& file, const std::string& bytes) {
    const GuardedOutcome outcome = run_guarded([&] {
        const ReplaceResult result = replace_file(file, bytes);
        return result.failed ? "failed " + result.failed_file.string() + ": " + result.message : std::string("ok");
    });
    return outcome.finished ? outcome.report : std::string("still waiting after 20 s");
}

TEST(FileReplace, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    const fs::path file = dir.path() / "recording.bin";
    write_plain(file, pattern(5000, 'a'));
    const std::string next = pattern(70000, 'k');
    const ReplaceResult result = replace_file(file, next);
    ASSERT_FALSE(result.failed) << result.message;
    EXPECT_TRUE(read_file(file) == next) << "the new bytes, whole";
    EXPECT_TRUE(leftovers(file).empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // Empty is a whole file too.
    ASSERT_FALSE(replace_file(file, "").failed);
    EXPECT_EQ(fs::file_size(file), 0u);
}

// Something of another kind left at the name the temporary file had before (a crash, another program): the
// write goes around it, and it stays as it was.
struct Leftover {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& other)> make;
    std::function<bool(const fs::path& at, const fs::path& other)> untouched;
};

void PrintTo(const Leftover& leftover, std::ostream* os) { *os << leftover.name; }

class LeftoverBesideTheFile : public ::testing::TestWithParam<Leftover> {};

TEST_P(LeftoverBesideTheFile, NeitherBlocksNorRedirectsTheWrite) {
    TempDir dir;
    const fs::path file = dir.path() / "recording.bin";
    const fs::path other = dir.path() / "other.bin";
    const fs::path at = dir.path() / "recording.bin.partial";
    write_plain(file, pattern(3000, 'A'));
    write_plain(other, "someone else's file");
    GetParam().make(at, other);
    const std::string next = pattern(90000, 'q');
    EXPECT_EQ(replace_guarded(file, next), "ok");
    EXPECT_TRUE(is_regular(file));
    EXPECT_TRUE(read_file(file) == next) << "the new bytes, whole";
    EXPECT_TRUE(GetParam().untouched(at, other));
    EXPECT_EQ(read_file(other), "someone else's file");
    EXPECT_TRUE(leftovers(file).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftoverBesideTheFile,
    ::testing::Values(Leftover{"named_pipe", [](const fs::path& at, const fs::path&) { mkfifo(at.c_str(), 0644); },
                               [](const fs::path& at, const fs::path&) { return fs::is_fifo(at); }},
                      Leftover{"symlink_to_another_file",
                               [](const fs::path& at, const fs::path& other) { fs::create_symlink(other, at); },
                               [](const fs::path& at, const fs::path& other) {
                                   return fs::is_symlink(at) && fs::read_symlink(at) == other;
                               }},
                      Leftover{"directory", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
                               [](const fs::path& at, const fs::path&) { return fs::is_directory(at); }}),
    [](const ::testing::TestParamInfo<Leftover>& info) { return std::string(info.param.name); });

// A link at the file itself is replaced by the new file; what it pointed to keeps its bytes.
TEST(FileReplace, ALinkAtTheFileIsReplacedAndItsTargetKept) {
    TempDir dir;
    const fs::path file = dir.path() / "recording.bin";
    const fs::path other = dir.path() / "elsewhere.bin";
    write_plain(other, "the link's target");
    fs::create_symlink(other, file);
    const std::string next = pattern(4000, 'x');
    EXPECT_EQ(replace_guarded(file, next), "ok");
    EXPECT_TRUE(is_regular(file));
    EXPECT_TRUE(read_file(file) == next) << "the new bytes, whole";
    EXPECT_EQ(read_file(other), "the link's target");
    EXPECT_TRUE(leftovers(file).empty());
}

enum class Named { Temporary, TheFile };

struct Failure {
    const char* name;
    // Sets up what makes the write fail, where the file system itself does it.
    std::function<void(const fs::path& file)> prepare;
    std::function<ReplaceResult(const fs::path& file, const std::string& next)> write;
    const char* reason;
    Named named;
};

void PrintTo(const Failure& failure, std::ostream* os) { *os << failure.name; }

class FailedReplace : public ::testing::TestWithParam<Failure> {};

TEST_P(FailedReplace, LeavesTheOldFileByteForByteAndNamesTheFileThatFailed) {
    TempDir dir;
    const fs::path file = dir.path() / "recording.bin";
    const std::string old = pattern(10214, 'A');
    write_plain(file, old);
    GetParam().prepare(file);
    const ReplaceResult result = GetParam().write(file, pattern(300000, 'z'));
    EXPECT_TRUE(result.failed);
    EXPECT_NE(result.message.find(GetParam().reason), std::string::npos) << result.message;
    if (GetParam().named == Named::Temporary) {
        EXPECT_TRUE(is_partial_file_of(file, result.failed_file)) << result.failed_file;
    } else {
        EXPECT_EQ(result.failed_file, file);
    }
    EXPECT_TRUE(read_file(file) == old) << "the old bytes, unchanged";
    EXPECT_TRUE(leftovers(file).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, FailedReplace,
                         ::testing::Values(Failure{"past_the_file_size_limit", [](const fs::path&) {},
                                                   [](const fs::path& file, const std::string& next) {
                                                       FileSizeLimit limit(4096);
                                                       return replace_file(file, next);
                                                   },
                                                   "File too large", Named::Temporary}),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST(FileReplace, NoDirectoryNamesTheTemporaryFile) {
    TempDir dir;
    const fs::path file = dir.path() / "gone" / "recording.bin";
    const ReplaceResult result = replace_file(file, "bytes");
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.message, "No such file or directory");
    EXPECT_TRUE(is_partial_file_of(file, result.failed_file)) << result.failed_file;
    EXPECT_FALSE(fs::exists(dir.path() / "gone"));
}

// What is at the file's name but no regular file is refused, never waited on, and stays.
struct NotAFile {
    const char* name;
    std::function<void(const fs::path& file)> make;
    std::function<bool(const fs::path& file)> untouched;
    const char* reason;
};

void PrintTo(const NotAFile& not_a_file, std::ostream* os) { *os << not_a_file.name; }

class NotAFileAtTheName : public ::testing::TestWithParam<NotAFile> {};

TEST_P(NotAFileAtTheName, IsRefusedAndLeftAsItIs) {
    TempDir dir;
    const fs::path file = dir.path() / "recording.bin";
    GetParam().make(file);
    EXPECT_EQ(replace_guarded(file, pattern(2000, 'c')), "failed " + file.string() + ": " + GetParam().reason);
    EXPECT_TRUE(GetParam().untouched(file));
    EXPECT_TRUE(leftovers(file).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotAFileAtTheName,
    ::testing::Values(NotAFile{"named_pipe", [](const fs::path& file) { mkfifo(file.c_str(), 0644); },
                               [](const fs::path& file) { return fs::is_fifo(fs::symlink_status(file)); },
                               "Not a regular file (a named pipe)"},
                      NotAFile{"directory", [](const fs::path& file) { fs::create_directory(file); },
                               [](const fs::path& file) { return fs::is_directory(fs::symlink_status(file)); },
                               "Is a directory"}),
    [](const ::testing::TestParamInfo<NotAFile>& info) { return std::string(info.param.name); });

// Failures only a file system of its own shows, on a 64 KiB disk of the test's own.
struct MountedFailure {
    const char* name;
    // Makes the failure on the mounted file system; false when that is not permitted.
    bool (*prepare)(const fs::path& file);
    size_t size; // of the new file
    const char* reason;
    Named named;
};

void PrintTo(const MountedFailure& failure, std::ostream* os) { *os << failure.name; }

class FailedReplaceOnItsOwnDisk : public ::testing::TestWithParam<MountedFailure> {};

TEST_P(FailedReplaceOnItsOwnDisk, LeavesTheOldFileByteForByteAndNamesTheFileThatFailed) {
    TempDir dir;
    const fs::path mount_point = dir.path() / "small";
    const PrivateDiskOutcome outcome = run_on_private_disk(mount_point, "64k", [&] {
        const fs::path file = mount_point / "recording.bin";
        const std::string old = pattern(10214, 'A');
        if (replace_file(file, old).failed) {
            return 10;
        }
        if (!GetParam().prepare(file)) {
            return kNotPermitted;
        }
        const ReplaceResult result = replace_file(file, pattern(GetParam().size, 'z'));
        if (!result.failed) {
            return 11;
        }
        if (result.message.find(GetParam().reason) == std::string::npos) {
            return 12;
        }
        if (read_file(file) != old) {
            return 13;
        }
        if (!leftovers(file).empty()) {
            return 14;
        }
        const bool named = GetParam().named == Named::Temporary ? is_partial_file_of(file, result.failed_file)
                                                                : result.failed_file == file;
        return named ? 0 : 15;
    });
    if (!outcome.permitted) {
        GTEST_SKIP() << kMountingNotPermitted;
    }
    // 10: the first write failed; 11: the failing one succeeded; 12: another reason; 13: old file changed;
    // 14: temporary file left; 15: another file named.
    EXPECT_EQ(outcome.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedReplaceOnItsOwnDisk,
    ::testing::Values(MountedFailure{"full_disk", [](const fs::path&) { return true; }, 200000,
                                     "No space left on device", Named::Temporary},
                      // A file mounted over the name cannot be renamed over: only the last step fails.
                      MountedFailure{"file_cannot_be_replaced",
                                     [](const fs::path& file) {
                                         return mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0;
                                     },
                                     2000, "Device or resource busy", Named::TheFile}),
    [](const ::testing::TestParamInfo<MountedFailure>& info) { return std::string(info.param.name); });

// Two processes replacing one file over and over, as two games in one folder pressing "Finish" together: every
// replacement succeeds (none says the old file was kept while the other's replaced it), and whatever the file
// holds at any moment is one writer's whole file, never a mix or a part.
TEST(FileReplace, TwoWritersEachPutTheirOwnWholeFileInPlace) {
    TempDir dir;
    const fs::path file = dir.path() / "recording.bin";
    constexpr int kRounds = 200;
    const std::string first = pattern(48000, 'a');
    const std::string second = pattern(64000, 'b');
    write_plain(file, first);
    std::vector<pid_t> writers;
    for (const std::string* bytes : {&first, &second}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int round = 0; round < kRounds; ++round) {
                failures += replace_file(file, *bytes).failed ? 1 : 0;
            }
            _exit(std::min(failures, 100));
        }
        writers.push_back(child);
    }
    int mixed = 0;
    int reads = 0;
    std::vector<int> failures(writers.size(), -1);
    const auto running = [&] {
        bool any = false;
        for (size_t i = 0; i < writers.size(); ++i) {
            int status = 0;
            if (failures[i] < 0 && waitpid(writers[i], &status, WNOHANG) == writers[i]) {
                failures[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
            }
            any = any || failures[i] < 0;
        }
        return any;
    };
    while (running()) {
        const std::string seen = read_file(file);
        mixed += seen == first || seen == second ? 0 : 1;
        ++reads;
    }
    EXPECT_EQ(failures, std::vector<int>(2, 0)) << "failed replacements of each writer";
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    const std::string last = read_file(file);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_TRUE(leftovers(file).empty());
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : static_cast<mode_t>(-1);
}

// What is at the file's name and with which mode before a replacement, and whether it is refused.
struct ModeCase {
    const char* name;
    bool exists;
    mode_t mode;
    bool refused;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class FileOfMode : public ::testing::TestWithParam<ModeCase> {};

// The owner's write permission decides, whoever runs the program (the tests may run as root, who could write
// the file all the same).
TEST_P(FileOfMode, IsKeptWhenItsOwnerMayNotWriteItAndKeepsItsModeWhenReplaced) {
    TempDir dir;
    const fs::path file = dir.path() / "imgui.ini";
    const std::string old = pattern(2500, 'o');
    const std::string next = pattern(4100, 'n');
    const mode_t mask = umask(0);
    umask(mask);
    if (GetParam().exists) {
        write_plain(file, old);
        ASSERT_EQ(chmod(file.c_str(), GetParam().mode), 0);
    }
    const ReplaceResult result = replace_file(file, next);
    const mode_t mode = mode_of(file);
    // Readable again for the comparison below, whoever runs the test.
    chmod(file.c_str(), mode | S_IRUSR);
    if (GetParam().refused) {
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.message, "Is read-only (no write permission for its owner)");
        EXPECT_EQ(result.failed_file, file);
        EXPECT_TRUE(read_file(file) == old) << "the old bytes, unchanged";
    } else {
        EXPECT_FALSE(result.failed) << result.message;
        EXPECT_TRUE(read_file(file) == next) << "the new bytes, whole";
    }
    EXPECT_EQ(mode, GetParam().exists ? GetParam().mode : 0666 & ~mask) << std::oct << mode;
    EXPECT_TRUE(leftovers(file).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, FileOfMode,
                         ::testing::Values(ModeCase{"read_only", true, 0444, true},
                                           ModeCase{"read_only_for_its_owner_alone", true, 0464, true},
                                           ModeCase{"no_permission_at_all", true, 0000, true},
                                           ModeCase{"its_owner_s_alone", true, 0600, false},
                                           ModeCase{"written_by_its_owner_alone", true, 0200, false},
                                           ModeCase{"written_by_all", true, 0666, false},
                                           ModeCase{"executable_and_set_group", true, 02750, false},
                                           ModeCase{"new_file", false, 0, false}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// A link at the file is replaced, whatever the mode of what it points to: the new file takes the usual mode, and
// the link's target keeps its bytes and its mode.
TEST(FileReplace, ALinkToAReadOnlyFileIsReplacedByANewFile) {
    TempDir dir;
    const fs::path file = dir.path() / "imgui.ini";
    const fs::path other = dir.path() / "kept.ini";
    write_plain(other, "the link's target");
    ASSERT_EQ(chmod(other.c_str(), 0444), 0);
    fs::create_symlink(other, file);
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_FALSE(replace_file(file, "new").failed);
    EXPECT_TRUE(is_regular(file));
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(mode_of(file), 0666 & ~mask);
    EXPECT_EQ(read_file(other), "the link's target");
    EXPECT_EQ(mode_of(other), 0444u);
}

// A writer of `file` in a child process of its own: `rounds` saves of `bytes`, and it exits with how many of
// them failed.
pid_t start_writer(const fs::path& file, const std::string& bytes, int rounds) {
    const pid_t child = fork();
    if (child == 0) {
        int failures = 0;
        for (int round = 0; round < rounds; ++round) {
            failures += replace_file(file, bytes).failed ? 1 : 0;
        }
        _exit(std::min(failures, 100));
    }
    return child;
}

// Stops the writer while its temporary file of `file` (named with its process id) is there, and gives that
// file's path; empty when no save of the writer was caught in the middle within the time.
fs::path stop_in_the_middle_of_a_save(pid_t writer, const fs::path& file) {
    const std::string prefix = fmt::format("{}.partial-{:x}-", file.filename().string(), static_cast<long>(writer));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        fs::path seen;
        for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().starts_with(prefix)) {
                seen = entry.path();
            }
        }
        if (seen.empty()) {
            continue;
        }
        kill(writer, SIGSTOP);
        int status = 0;
        if (waitpid(writer, &status, WUNTRACED) != writer || !WIFSTOPPED(status)) {
            return {};
        }
        if (fs::exists(fs::symlink_status(seen))) {
            return seen;
        }
        kill(writer, SIGCONT);
    }
    return {};
}

// Ends the writer and gives its exit code; -1 when it ended otherwise.
int end_writer(pid_t writer, int signal) {
    kill(writer, signal);
    kill(writer, SIGCONT);
    int status = 0;
    waitpid(writer, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr size_t kLongSave = size_t{32} << 20;

// A save killed between creating its temporary file and moving it into place (as a SIGKILL during its fsync
// does) leaves that file; the next save of the same file removes it, since no writer holds it any more.
TEST(FileReplace, TheNextSaveRemovesTheTemporaryFileOfAKilledSave) {
    TempDir dir;
    const fs::path file = dir.path() / "imgui.ini";
    const std::string old = pattern(3000, 'o');
    const std::string big = pattern(kLongSave, 'k');
    write_plain(file, old);
    const pid_t writer = start_writer(file, big, 1000);
    ASSERT_GT(writer, 0);
    const fs::path leftover = stop_in_the_middle_of_a_save(writer, file);
    EXPECT_EQ(end_writer(writer, SIGKILL), -1);
    ASSERT_FALSE(leftover.empty()) << "no save caught in the middle";
    EXPECT_TRUE(is_regular(leftover));
    EXPECT_EQ(leftovers(file), std::vector<fs::path>{leftover});
    const std::string before = read_file(file);
    EXPECT_TRUE(before == old || before == big) << "a whole file, the killed save's or the one before";

    const std::string next = pattern(5000, 'n');
    const ReplaceResult result = replace_file(file, next);
    ASSERT_FALSE(result.failed) << result.message;
    EXPECT_TRUE(read_file(file) == next) << "the new bytes, whole";
    EXPECT_TRUE(leftovers(file).empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A writer stopped in the middle of its save still holds its temporary file: another save of the same file
// (a second game in the folder) leaves it alone, and the writer's own save then completes.
TEST(FileReplace, ATemporaryFileALiveWriterHoldsIsLeftToIt) {
    TempDir dir;
    const fs::path file = dir.path() / "imgui.ini";
    const std::string big = pattern(kLongSave, 'k');
    write_plain(file, pattern(3000, 'o'));
    const pid_t writer = start_writer(file, big, 3);
    ASSERT_GT(writer, 0);
    const fs::path partial = stop_in_the_middle_of_a_save(writer, file);
    if (partial.empty()) {
        end_writer(writer, SIGKILL);
        FAIL() << "no save caught in the middle";
    }
    struct stat held {};
    ASSERT_EQ(lstat(partial.c_str(), &held), 0);

    const std::string next = pattern(5000, 'n');
    const ReplaceResult result = replace_file(file, next);
    EXPECT_FALSE(result.failed) << result.message;
    EXPECT_TRUE(read_file(file) == next) << "the new bytes, whole";
    struct stat after {};
    EXPECT_EQ(lstat(partial.c_str(), &after), 0) << "the live writer's file is kept";
    EXPECT_EQ(after.st_ino, held.st_ino);

    EXPECT_EQ(end_writer(writer, SIGCONT), 0) << "failed saves of the writer";
    EXPECT_TRUE(read_file(file) == big) << "the writer's last save, whole";
    EXPECT_TRUE(leftovers(file).empty());
}

// Things at names like a temporary file's that are not one a dead writer left: the next save leaves them as they
// are, while it removes a real leftover beside them.
struct LookAlike {
    const char* name;
    const char* at; // beside imgui.ini and other.ini
    std::function<void(const fs::path& at, const fs::path& other)> make;
    std::function<bool(const fs::path& at, const fs::path& other)> untouched;
};

void PrintTo(const LookAlike& look_alike, std::ostream* os) { *os << look_alike.name; }

class LookAlikeOfALeftover : public ::testing::TestWithParam<LookAlike> {};

TEST_P(LookAlikeOfALeftover, IsLeftAsItIs) {
    TempDir dir;
    const fs::path file = dir.path() / "imgui.ini";
    const fs::path other = dir.path() / "other.ini";
    const fs::path at = dir.path() / GetParam().at;
    // What a killed writer leaves: a regular file at a temporary name that no one holds.
    const fs::path dead = dir.path() / "imgui.ini.partial-1f-0-9a";
    write_plain(file, "old");
    write_plain(other, "someone else's file");
    std::ofstream(dead, std::ios::binary) << "half a save";
    GetParam().make(at, other);
    ASSERT_FALSE(replace_file(file, "new").failed);
    EXPECT_EQ(read_file(file), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dead))) << "the real leftover is removed";
    EXPECT_TRUE(GetParam().untouched(at, other));
    EXPECT_EQ(read_file(other), "someone else's file");
}

bool holds(const fs::path& at, const char* bytes) { return is_regular(at) && read_file(at) == bytes; }

INSTANTIATE_TEST_SUITE_P(
    Table, LookAlikeOfALeftover,
    ::testing::Values(
        LookAlike{"link_to_another_file", "imgui.ini.partial-1-2-3",
                  [](const fs::path& at, const fs::path& other) { fs::create_symlink(other, at); },
                  [](const fs::path& at, const fs::path& other) {
                      return fs::is_symlink(at) && fs::read_symlink(at) == other;
                  }},
        LookAlike{"second_name_of_another_file", "imgui.ini.partial-1-2-3",
                  [](const fs::path& at, const fs::path& other) { fs::create_hard_link(other, at); },
                  [](const fs::path& at, const fs::path&) { return holds(at, "someone else's file"); }},
        LookAlike{"named_pipe", "imgui.ini.partial-1-2-3",
                  [](const fs::path& at, const fs::path&) { mkfifo(at.c_str(), 0644); },
                  [](const fs::path& at, const fs::path&) { return fs::is_fifo(fs::symlink_status(at)); }},
        LookAlike{"directory", "imgui.ini.partial-1-2-3",
                  [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
                  [](const fs::path& at, const fs::path&) { return fs::is_directory(fs::symlink_status(at)); }},
        LookAlike{"more_after_the_name", "imgui.ini.partial-1-2-3.bak",
                  [](const fs::path& at, const fs::path&) { std::ofstream(at) << "kept"; },
                  [](const fs::path& at, const fs::path&) { return holds(at, "kept"); }},
        LookAlike{"words_after_the_name", "imgui.ini.partial-notes",
                  [](const fs::path& at, const fs::path&) { std::ofstream(at) << "kept"; },
                  [](const fs::path& at, const fs::path&) { return holds(at, "kept"); }},
        LookAlike{"two_groups", "imgui.ini.partial-1-2",
                  [](const fs::path& at, const fs::path&) { std::ofstream(at) << "kept"; },
                  [](const fs::path& at, const fs::path&) { return holds(at, "kept"); }},
        LookAlike{"another_file_s_leftover", "other.ini.partial-1-2-3",
                  [](const fs::path& at, const fs::path&) { std::ofstream(at) << "kept"; },
                  [](const fs::path& at, const fs::path&) { return holds(at, "kept"); }}),
    [](const ::testing::TestParamInfo<LookAlike>& info) { return std::string(info.param.name); });

// Many writers saving one small file at once, each removing the others' leftovers as it starts: a cleaner may find
// a writer's file in the moment between its creation and its lock, and no save may fail for it.
TEST(FileReplace, WritersRemovingLeftoversNeverTakeEachOthersFiles) {
    TempDir dir;
    const fs::path file = dir.path() / "imgui.ini";
    constexpr int kWriters = 6;
    constexpr int kRounds = 1500;
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.push_back(start_writer(file, pattern(64, static_cast<char>('a' + i)), kRounds));
        ASSERT_GT(writers.back(), 0);
    }
    std::vector<int> failures;
    for (const pid_t writer : writers) {
        int status = 0;
        waitpid(writer, &status, 0);
        failures.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    EXPECT_EQ(failures, std::vector<int>(kWriters, 0)) << "failed saves of each writer";
    EXPECT_TRUE(leftovers(file).empty());
}

} // namespace
