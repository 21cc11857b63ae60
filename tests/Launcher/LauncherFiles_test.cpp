// The files the real game opens besides its package, when something else is at their names: "game.log" and
// "imgui.ini" as named pipes are refused with one line and never waited on; a link at "game.log" (to a file or
// dangling) and a "game.log" with another name are left as they are, with the log on the terminal; and a link
// at "imgui.ini" is replaced by the saved settings while the file it points to keeps its bytes.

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
                     {"Cannot read imgui.ini: Not a regular file (a named pipe)\n",
                      "Cannot write imgui.ini: Not a regular file (a named pipe); the previous GUI settings are "
                      "kept\n"},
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
                     }}),
    [](const ::testing::TestParamInfo<GameFileCase>& info) { return std::string(info.param.name); });

} // namespace
