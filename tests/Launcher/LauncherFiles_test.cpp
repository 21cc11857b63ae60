// The files the real game opens besides its package, when something else is at their names: "game.log" and
// "imgui.ini" as named pipes are refused with one line and never waited on; a link at "game.log" (to a file or
// dangling) and a "game.log" with another name are left as they are, with the log on the terminal; a link at
// "imgui.ini" is replaced by the saved settings while the file it points to keeps its bytes, an "imgui.ini" its
// owner made read-only is kept with one line, and a saved one keeps its mode.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Support/Launcher.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

// A settings file as the game leaves it, with the editor's splits.
const std::string kSplitsFile = "[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n"
                                "[EditorLayout][Splits]\nLeft=0.2500\nViewport=0.6000\n\n";

void write_with_mode(const fs::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : static_cast<mode_t>(-1);
}

bool holds_with_mode(const fs::path& path, const std::string& bytes, mode_t mode) {
    return fs::is_regular_file(fs::symlink_status(path)) && mode_of(path) == mode && read_file(path) == bytes;
}

struct GameFileCase {
    const char* name;
    std::function<void(const fs::path& dir)> prepare; // besides assets.bin and other.ini
    // Where the run's lines are: the terminal when the log could not be opened.
    bool log_on_terminal;
    std::vector<std::string> lines;                 // each found among the run's lines
    std::function<bool(const fs::path& dir)> holds; // what the directory holds afterwards
};

void PrintTo(const GameFileCase& c, std::ostream* os) { *os << c.name; }

class GameFile : public ::testing::TestWithParam<GameFileCase> {};

TEST_P(GameFile, IsRefusedOrWrittenWholeAndNeverWaitedOn) {
    TempDir dir;
    fs::create_symlink(PELLMAR_ASSETS_BIN, dir.path() / "assets.bin");
    std::ofstream(dir.path() / "other.ini", std::ios::binary) << kSplitsFile;
    GetParam().prepare(dir.path());
    LaunchOptions options;
    options.env = {"SDL_VIDEODRIVER=offscreen"};
    // Not waiting for the scene here: the log may be no file to read.
    options.interrupt_after = std::chrono::milliseconds(3000);
    options.timeout = std::chrono::milliseconds(40000);
    LaunchResult result = run_launcher(dir.path(), options);

    ASSERT_FALSE(result.timed_out) << "the run must not wait on a file";
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    const std::string lines = GetParam().log_on_terminal ? result.terminal : read_file(dir.path() / "game.log");
    for (const std::string& line : GetParam().lines) {
        EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
    }
    EXPECT_NE(lines.find("Exiting main"), std::string::npos) << lines;
    EXPECT_EQ(read_file(dir.path() / "other.ini"), kSplitsFile) << "a file a link points to is left alone";
    EXPECT_TRUE(GetParam().holds(dir.path()));
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos)
            << "left behind: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GameFile,
    ::testing::Values(
        GameFileCase{
            "named_pipe_at_game_log",
            [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "game.log").c_str(), 0644), 0); },
            true,
            {"Cannot open game.log: Not a regular file (a named pipe); the log goes to the terminal\n", "[Launch] Hi"},
            [](const fs::path& dir) { return fs::is_fifo(dir / "game.log"); }},
        // The file a link names is the user's (other.ini here, checked for every case), and a dangling one
        // makes none.
        GameFileCase{"link_at_game_log",
                     [](const fs::path& dir) { fs::create_symlink(dir / "other.ini", dir / "game.log"); },
                     true,
                     {"Cannot open game.log: A symbolic link, which is not followed; the log goes to the terminal\n",
                      "[Launch] Hi"},
                     [](const fs::path& dir) { return fs::is_symlink(dir / "game.log"); }},
        GameFileCase{"dangling_link_at_game_log",
                     [](const fs::path& dir) { fs::create_symlink(dir / "notes.txt", dir / "game.log"); },
                     true,
                     {"Cannot open game.log: A symbolic link, which is not followed; the log goes to the terminal\n",
                      "[Launch] Hi"},
                     [](const fs::path& dir) {
                         return fs::is_symlink(dir / "game.log") && !fs::exists(fs::symlink_status(dir / "notes.txt"));
                     }},
        GameFileCase{"hard_link_at_game_log",
                     [](const fs::path& dir) { fs::create_hard_link(dir / "other.ini", dir / "game.log"); },
                     true,
                     {"Cannot open game.log: A file with 2 names (hard links), which is not emptied; the log goes to "
                      "the terminal\n",
                      "[Launch] Hi"},
                     [](const fs::path& dir) { return fs::hard_link_count(dir / "game.log") == 2; }},
        GameFileCase{"named_pipe_at_imgui_ini",
                     [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "imgui.ini").c_str(), 0644), 0); },
                     false,
                     {"Cannot read imgui.ini: Not a regular file (a named pipe); the GUI settings are not loaded "
                      "and the file will not be saved over\n"},
                     [](const fs::path& dir) { return fs::is_fifo(dir / "imgui.ini"); }},
        // The settings are read through the link and saved at the end in its place.
        GameFileCase{"link_at_imgui_ini",
                     [](const fs::path& dir) { fs::create_symlink(dir / "other.ini", dir / "imgui.ini"); },
                     false,
                     {},
                     [](const fs::path& dir) {
                         const std::string saved = read_file(dir / "imgui.ini");
                         return fs::is_regular_file(fs::symlink_status(dir / "imgui.ini")) &&
                                saved.find("[EditorLayout][Splits]\nLeft=0.2500\nViewport=0.6000\n") !=
                                    std::string::npos &&
                                saved != kSplitsFile;
                     }},
        GameFileCase{"read_only_imgui_ini",
                     [](const fs::path& dir) { write_with_mode(dir / "imgui.ini", kSplitsFile, 0444); },
                     false,
                     {"Cannot write imgui.ini: Is read-only (no write permission for its owner); the previous GUI "
                      "settings are kept\n"},
                     [](const fs::path& dir) { return holds_with_mode(dir / "imgui.ini", kSplitsFile, 0444); }},
        // Saved with the mode the user gave it, and the temporary file of a save killed in an earlier session
        // is gone.
        GameFileCase{"imgui_ini_read_by_its_group_beside_a_killed_save_s_file",
                     [](const fs::path& dir) {
                         write_with_mode(dir / "imgui.ini", kSplitsFile, 0640);
                         std::ofstream(dir / "imgui.ini.partial-1f-0-9a", std::ios::binary) << "[Window][Half";
                     },
                     false,
                     {},
                     [](const fs::path& dir) {
                         const std::string saved = read_file(dir / "imgui.ini");
                         return mode_of(dir / "imgui.ini") == 0640 &&
                                saved.find("[EditorLayout][Splits]\nLeft=0.2500\nViewport=0.6000\n") !=
                                    std::string::npos &&
                                saved != kSplitsFile && !fs::exists(dir / "imgui.ini.partial-1f-0-9a");
                     }}),
    [](const ::testing::TestParamInfo<GameFileCase>& info) { return std::string(info.param.name); });

} // namespace
