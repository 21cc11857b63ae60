// A GUI settings file the real game does not load (too large to be its own, or one it may not read) is the
// user's: the game runs without it, says so in one line on the terminal and in game.log, and leaves it byte for
// byte and mode for mode at its end.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Support/Launcher.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

// A settings file with the editor's splits, as the game leaves it.
const std::string kSettings = "[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n"
                              "[EditorLayout][Splits]\nLeft=0.2500\nViewport=0.6000\n\n";

struct UnloadedCase {
    const char* name;
    std::string file;
    fs::perms mode;
    std::string line;
};

void PrintTo(const UnloadedCase& c, std::ostream* os) { *os << c.name; }

size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++n;
    }
    return n;
}

class LauncherGuiSettings : public ::testing::TestWithParam<UnloadedCase> {};

TEST_P(LauncherGuiSettings, AFileTheGameDoesNotLoadIsLeftAsItIsWithOneLine) {
    const UnloadedCase& c = GetParam();
    TempDir dir;
    fs::create_symlink(PELLMAR_ASSETS_BIN, dir.path() / "assets.bin");
    const fs::path ini = dir.path() / "imgui.ini";
    std::ofstream(ini, std::ios::binary) << c.file;
    fs::permissions(ini, c.mode);
    LaunchOptions options;
    options.env = {"SDL_VIDEODRIVER=offscreen"};
    options.ready = [&dir] { return read_file(dir.path() / "game.log").find("[Engine]  Done") != std::string::npos; };
    // Past the GUI's 5 s before it asks for its first save: the run covers that save too.
    options.interrupt_after = std::chrono::milliseconds(7000);
    // The game is held to the modes, also when the tests run as root.
    options.honour_file_modes = true;
    const LaunchResult result = run_launcher(dir.path(), options);

    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(fs::status(ini).permissions(), c.mode);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(ini), c.file) << "left byte for byte";
    EXPECT_EQ(count_of(result.terminal, "pellmar: " + c.line + "\n"), 1u) << result.terminal;
    const std::string log = read_file(dir.path() / "game.log");
    EXPECT_EQ(count_of(log, c.line + "\n"), 1u) << log;
    EXPECT_NE(log.find("Exiting main"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LauncherGuiSettings,
    ::testing::Values(
        UnloadedCase{"past_the_size_limit", kSettings + std::string(size_t{1} << 20, '\n'),
                     fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                     "GUI settings file imgui.ini is larger than 1048576 bytes: not loaded, and the file will not be "
                     "saved over"},
        UnloadedCase{"unreadable", kSettings, fs::perms::none,
                     "Cannot read imgui.ini: Permission denied; the GUI settings are not loaded and the file will "
                     "not be saved over"}),
    [](const ::testing::TestParamInfo<UnloadedCase>& info) { return std::string(info.param.name); });

} // namespace
